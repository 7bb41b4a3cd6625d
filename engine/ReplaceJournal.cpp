#include "ReplaceJournal.h"

#include "GamePaths.h"
#include "DurableCopy.h"
#include "ISystem.h"

#include <algorithm>
#include <set>
#include <cstdio>

namespace {

constexpr char kOwnPrefix[] = "$$$";
constexpr char kListName[] = "$$$keep.lst";
constexpr char kKeptPrefix[] = "$$$keep";
constexpr char kKeptSuffix[] = ".lod";
constexpr char kTempName[] = "$$$temp.lod";
// A record's length; this one marks a run that ended well, when the word
// kCommitProof and the number of records follow it. A mark without both, as a
// crash may leave zeros at the end of a file, or a rollback's cleared proof,
// proves nothing: the run is rolled back.
constexpr std::uint32_t kCommitMark = 0;
constexpr std::uint32_t kCommitProof = 0x454E4F44; // "DONE"

std::string LastComponent(const std::string& path)
{
    return path.substr(path.find_last_of("\\/") + 1);
}

// A file that cannot be opened for another reason than its absence may be
// there: nothing is decided on it.
enum class Presence { There, Missing, Unknown };

Presence PresenceOf(const std::string& path)
{
    CFileStream probe;
    if (probe.Open(path, "rb"))
        return Presence::There;
    return probe.IsMissing() ? Presence::Missing : Presence::Unknown;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const std::size_t length = std::char_traits<char>::length(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

} // namespace

CReplaceJournal::CReplaceJournal(ISystem& system) : m_system(system) {}

CReplaceJournal::~CReplaceJournal()
{
    if (m_open)
        RollBack();
}

bool CReplaceJournal::IsOwnName(const std::string& fileName)
{
    return fileName.compare(0, sizeof kOwnPrefix - 1, kOwnPrefix) == 0;
}

std::string CReplaceJournal::ListPath(const std::string& folder) const
{
    return folder + kListName;
}

std::string CReplaceJournal::KeptPath(const std::string& folder, std::size_t index) const
{
    return folder + kKeptPrefix + std::to_string(index) + kKeptSuffix;
}

bool CReplaceJournal::Recover(const std::string& folder)
{
    m_failedPath.clear();
    std::vector<std::string> archives;
    // No list: a run that ended well and was cut off while tidying, or one cut
    // off before it kept anything; a list with a proven mark: one cut off
    // just after it ended well.
    // A list that cannot be read, or an original that cannot be put back,
    // leaves everything for the next try: nothing kept may go before then.
    switch (PresenceOf(ListPath(folder)) == Presence::Missing ? ListState::Ended : ReadList(folder, archives)) {
    case ListState::Unreadable:
        return Fail(ListPath(folder));
    case ListState::Open:
        if (!PutBack(folder, archives, archives.size()))
            return false;
        break;
    case ListState::Ended:
        break;
    }
    RemoveLeftovers(folder);
    return true;
}

void CReplaceJournal::Begin(const std::string& folder)
{
    m_folder = folder;
    m_open = true;
    m_replaced.clear();
    m_lastReplaced = true;
    m_list.Close();
    m_failedPath.clear();
}

bool CReplaceJournal::Replace(const std::string& temp, const std::string& archive)
{
    if (!m_open || archive.compare(0, m_folder.size(), m_folder) != 0)
        return Fail(archive);
    const std::string relative = archive.substr(m_folder.size());
    if (std::find(m_replaced.begin(), m_replaced.end(), relative) == m_replaced.end()) {
        if (!m_list.IsOpen() && !m_list.Create(ListPath(m_folder)))
            return Fail(archive);
        if (m_system.PassesLink(m_folder, relative))
            return Fail(archive);
        const std::string kept = KeptPath(m_folder, m_replaced.size());
        if (!KeepOriginal(archive, kept) || !AddRecord(relative)) {
            CFileStream::Remove(kept);
            return Fail(archive);
        }
        m_replaced.push_back(relative);
        m_lastReplaced = false;
    }
    if (!m_system.MoveOver(temp, archive))
        return Fail(archive);
    m_lastReplaced = true;
    return true;
}

bool CReplaceJournal::Commit()
{
    if (!m_open)
        return true;
    if (m_list.IsOpen()) {
        // Every rename on the disk before the mark that keeps them: a folder
        // sync that failed after a rename (MoveOver goes on) fails here.
        if (!SyncReplacedFolders())
            return false;
        m_markAt = m_list.Tell();
        if (!(m_list.WriteU32(kCommitMark) && m_list.WriteU32(kCommitProof) &&
              m_list.WriteU32(static_cast<std::uint32_t>(m_replaced.size())) && m_list.Commit() && m_list.Close()))
            return false;
    }
    m_open = false;
    m_markAt = kNoMark;
    // Whatever of this tidying fails or is cut off, the next run's Recover
    // finishes: the list is gone or its mark is proven.
    CFileStream::Remove(ListPath(m_folder));
    RemoveLeftovers(m_folder);
    m_replaced.clear();
    return true;
}

bool CReplaceJournal::SyncReplacedFolders()
{
    std::set<std::string> folders;
    for (const std::string& relative : m_replaced)
        folders.insert(m_folder + relative.substr(0, relative.find_last_of("\\/") + 1));
    for (const std::string& folder : folders)
        if (!m_system.SyncFolder(folder))
            return false;
    return true;
}

bool CReplaceJournal::RollBack()
{
    if (!m_open)
        return true;
    m_open = false;
    m_list.Close();
    // A mark that may have reached the disk must be undone there before the
    // first archive goes back, or a crash would leave a mixed game that the
    // next run takes for a finished one. When it cannot be, every archive is
    // still new and stays so: the next run reads the mark, proven or not, and
    // finishes one way or the other.
    if (m_markAt != kNoMark && !ClearMark()) {
        Fail(ListPath(m_folder));
        return false;
    }
    // An original whose replacement failed is still in place: its copy goes.
    const std::size_t replaced = m_replaced.size() - (m_lastReplaced ? 0 : 1);
    if (!PutBack(m_folder, m_replaced, replaced))
        return false;
    RemoveLeftovers(m_folder);
    m_replaced.clear();
    return true;
}

bool CReplaceJournal::ClearMark()
{
    CFileStream list;
    if (!list.Open(ListPath(m_folder), "r+b") || !list.Seek(m_markAt) || !list.WriteU32(kCommitMark) ||
        !list.WriteU32(0) || !list.Commit() || !list.Close())
        return false;
    m_markAt = kNoMark;
    return true;
}

// A hard link costs no data; where there are none, a complete copy on the disk.
bool CReplaceJournal::KeepOriginal(const std::string& archive, const std::string& kept)
{
    CFileStream::Remove(kept);
    return m_system.LinkFile(archive, kept) || CopyFileDurably(archive, kept);
}

// On the disk before the archive it names is replaced.
bool CReplaceJournal::AddRecord(const std::string& archive)
{
    return m_list.WriteU32(static_cast<std::uint32_t>(archive.size())) &&
           m_list.Write(archive.data(), archive.size()) && m_list.Commit();
}

// The list's archives, up to a record that a crash cut short or that does not
// name a file inside the folder (nothing this class writes): Ended when the run
// had ended well, Unreadable when the system failed to read it.
CReplaceJournal::ListState CReplaceJournal::ReadList(const std::string& folder, std::vector<std::string>& archives)
{
    CFileStream list;
    if (!list.Open(ListPath(folder), "rb"))
        return ListState::Unreadable;
    std::uint32_t length = 0;
    while (list.ReadU32(length)) {
        if (length == kCommitMark) {
            std::uint32_t proof = 0;
            std::uint32_t count = 0;
            if (!list.ReadU32(proof) || !list.ReadU32(count))
                return list.EndedEarly() ? ListState::Open : ListState::Unreadable;
            return proof == kCommitProof && count == archives.size() ? ListState::Ended : ListState::Open;
        }
        if (length >= kMaxPath || length > list.Remaining())
            return ListState::Open;
        std::string archive(length, '\0');
        if (!list.Read(archive.data(), length))
            break;
        if (!IsSafeArchiveName(archive) || IsOwnName(LastComponent(archive)) || !JoinPath(folder, archive))
            return ListState::Open;
        archives.push_back(archive);
    }
    return list.EndedEarly() ? ListState::Open : ListState::Unreadable;
}

// Latest first, each kept original moved back over its archive, but for those
// from `skipFrom` on, never replaced. One that cannot be put back does not stop
// the others.
bool CReplaceJournal::PutBack(const std::string& folder, const std::vector<std::string>& archives,
                              std::size_t skipFrom)
{
    bool allBack = true;
    for (std::size_t i = archives.size(); i-- > 0;) {
        const std::string kept = KeptPath(folder, i);
        if (i >= skipFrom) {
            CFileStream::Remove(kept);
            continue;
        }
        const std::string archive = folder + archives[i];
        if (PresenceOf(kept) == Presence::Missing)
            continue; // put back by an earlier try
        // A folder on the way that has become a link since would carry the
        // original out of the folder: it stays kept, and the run unfinished.
        if (m_system.PassesLink(folder, archives[i]) || !m_system.MoveOver(kept, archive)) {
            if (allBack)
                Fail(archive);
            allBack = false;
            continue;
        }
        CFileStream::Remove(kept); // still there when it was a link to the archive itself
    }
    return allBack;
}

// Once every archive is old or new for good. Found by listing the folder, not
// by counting: a kept original that an earlier tidying could not remove (a
// virus scanner holding it) leaves a gap. Names are removed, never followed.
// The list goes last, once nothing it guards is left. Whatever stays, the next
// run removes: no kept original is put back without a list that names it,
// and none that a list names is left once its archive is back.
void CReplaceJournal::RemoveLeftovers(const std::string& folder)
{
    std::vector<std::string> names;
    m_system.ListFolder(folder, names);
    for (const std::string& name : names)
        if (name == kTempName || (StartsWith(name, kKeptPrefix) && EndsWith(name, kKeptSuffix)))
            CFileStream::Remove(folder + name);
    CFileStream::Remove(ListPath(folder));
}

bool CReplaceJournal::Fail(const std::string& archive)
{
    m_failedPath = archive;
    return false;
}
