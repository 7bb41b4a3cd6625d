#include "ReplaceJournal.h"

#include "GamePaths.h"
#include "ISystem.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr char kOwnPrefix[] = "$$$";
constexpr char kListName[] = "$$$keep.lst";
constexpr char kKeptPrefix[] = "$$$keep";
constexpr char kKeptSuffix[] = ".lod";
constexpr std::size_t kCopyChunk = 1 << 20;
// A record's length; this one marks a run that ended well.
constexpr std::uint32_t kCommitMark = 0;

std::string LastComponent(const std::string& path)
{
    return path.substr(path.find_last_of("\\/") + 1);
}

bool Exists(const std::string& path)
{
    CFileStream probe;
    return probe.Open(path, "rb");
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
    if (!Exists(ListPath(folder))) {
        RemoveLeftovers(folder, 0); // a run that ended well and was cut off while tidying
        return true;
    }
    if (ReadList(folder, archives)) {
        std::remove(ListPath(folder).c_str());
        RemoveLeftovers(folder, 0);
        return true;
    }
    if (!PutBack(folder, archives, archives.size()))
        return false;
    RemoveLeftovers(folder, archives.size());
    std::remove(ListPath(folder).c_str());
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
        const std::string kept = KeptPath(m_folder, m_replaced.size());
        if (!KeepOriginal(archive, kept) || !AddRecord(relative)) {
            std::remove(kept.c_str());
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
    if (m_list.IsOpen() && !(m_list.WriteU32(kCommitMark) && m_list.Commit() && m_list.Close()))
        return false;
    m_open = false;
    std::remove(ListPath(m_folder).c_str());
    // Latest first: a cut-off tidying leaves $$$keep0 to $$$keepK, which
    // Recover then finds from 0 on.
    for (std::size_t i = m_replaced.size(); i-- > 0;)
        std::remove(KeptPath(m_folder, i).c_str());
    m_replaced.clear();
    return true;
}

bool CReplaceJournal::RollBack()
{
    if (!m_open)
        return true;
    m_open = false;
    m_list.Close();
    // An original whose replacement failed is still in place: its copy goes.
    const std::size_t replaced = m_replaced.size() - (m_lastReplaced ? 0 : 1);
    if (!PutBack(m_folder, m_replaced, replaced))
        return false;
    RemoveLeftovers(m_folder, m_replaced.size());
    std::remove(ListPath(m_folder).c_str());
    m_replaced.clear();
    return true;
}

// A hard link costs no data; where there are none, a complete copy on the disk.
bool CReplaceJournal::KeepOriginal(const std::string& archive, const std::string& kept)
{
    std::remove(kept.c_str());
    return m_system.LinkFile(archive, kept) || CopyFile(archive, kept);
}

bool CReplaceJournal::CopyFile(const std::string& from, const std::string& to)
{
    CFileStream in;
    CFileStream out;
    if (!in.Open(from, "rb") || !out.Create(to))
        return false;
    std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(in.Size(), kCopyChunk)));
    for (std::uint64_t left = in.Size(); left > 0;) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        if (!in.Read(buffer.data(), chunk) || !out.Write(buffer.data(), chunk))
            return false;
        left -= chunk;
    }
    return out.Commit() && out.Close();
}

// On the disk before the archive it names is replaced.
bool CReplaceJournal::AddRecord(const std::string& archive)
{
    return m_list.WriteU32(static_cast<std::uint32_t>(archive.size())) &&
           m_list.Write(archive.data(), archive.size()) && m_list.Commit();
}

// The list's archives, up to a record that a crash cut short or that does not
// name a file inside the folder (nothing this class writes). True when the run
// had ended well.
bool CReplaceJournal::ReadList(const std::string& folder, std::vector<std::string>& archives)
{
    CFileStream list;
    if (!list.Open(ListPath(folder), "rb"))
        return false;
    std::uint32_t length = 0;
    while (list.ReadU32(length)) {
        if (length == kCommitMark)
            return true;
        if (length >= kMaxPath || length > list.Remaining())
            break;
        std::string archive(length, '\0');
        if (!list.Read(archive.data(), length) || !IsSafeArchiveName(archive) || IsOwnName(LastComponent(archive)) ||
            !JoinPath(folder, archive))
            break;
        archives.push_back(archive);
    }
    return false;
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
            std::remove(kept.c_str());
            continue;
        }
        const std::string archive = folder + archives[i];
        if (!Exists(kept))
            continue; // put back by an earlier try
        if (!m_system.MoveOver(kept, archive)) {
            if (allBack)
                Fail(archive);
            allBack = false;
            continue;
        }
        std::remove(kept.c_str()); // still there when it was a link to the archive itself
    }
    return allBack;
}

// Kept originals from `first` on: at most one a crash cut short while it was
// being made, or those a cut-off Commit did not remove.
void CReplaceJournal::RemoveLeftovers(const std::string& folder, std::size_t first)
{
    for (std::size_t i = first; std::remove(KeptPath(folder, i).c_str()) == 0; ++i) {
    }
}

bool CReplaceJournal::Fail(const std::string& archive)
{
    m_failedPath = archive;
    return false;
}
