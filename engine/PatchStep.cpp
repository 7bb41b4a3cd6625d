#include "PatchStep.h"

#include "GamePaths.h"
#include "IStatusSink.h"
#include "Originals.h"
#include "PatchFile.h"
#include "ReplaceJournal.h"
#include "Texts.h"

#include <algorithm>

namespace {

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The installer's own files in the data folder ($$$temp.lod, which would be
// emptied while it is read, the kept originals, their list, the lock) are no
// archives.
bool NamesOwnFile(const std::string& name)
{
    return CReplaceJournal::IsOwnName(name.substr(name.find_last_of("\\/") + 1));
}

} // namespace

CPatchStep::CPatchStep(IStatusSink& sink, ISystem& system, const std::string& gameDir, const std::string& patchPath)
    : m_sink(sink), m_system(system), m_gameDir(gameDir), m_patchPath(patchPath)
{
}

bool CPatchStep::ApplyPatch(int row)
{
    m_row = row;
    m_sections.clear();
    m_originalsKept = false;
    m_originalsCopied = 0;
    m_sink.SetStepState(row, StepState::Running);
    m_sink.PumpMessages();

    m_dataFolder = DataFolderOf(m_gameDir);
    m_folder = m_system.FindPath(NativePath(m_dataFolder), m_gameDir.size());
    std::unique_ptr<ISystem::Lock> lock;
    CReplaceJournal journal(m_system);
    if (!m_dryRun && !Prepare(journal, lock))
        return false;
    if (!CheckPatch())
        return false;
    if (!m_dryRun && m_beforeWrite && !m_beforeWrite())
        return Stop();
    if (!m_dryRun && !WriteKeepingOriginals(journal))
        return false;
    return Succeed();
}

// The originals are kept before the first archive changes; a run that cannot
// keep them goes on as it would without. A failed run takes back what it kept.
bool CPatchStep::WriteKeepingOriginals(CReplaceJournal& journal)
{
    const std::vector<std::string> archives = Archives();
    if (archives.empty()) { // a patch that changes nothing keeps nothing, and has nothing to take back
        m_originalsKept = true;
        return WriteArchives(journal);
    }
    COriginals originals(m_system, m_gameDir, m_folder);
    const bool kept = m_keepOriginals && originals.Keep(archives, m_needed);
    if (!WriteArchives(journal)) {
        if (kept)
            originals.Forget();
        return false;
    }
    m_originalsKept = kept && originals.Record(archives);
    m_originalsCopied = originals.CopiedSize();
    return true;
}

// Each archive the check found, once, in patch order.
std::vector<std::string> CPatchStep::Archives() const
{
    std::vector<std::string> archives;
    for (const SectionReport& section : m_sections)
        if (std::find(archives.begin(), archives.end(), section.archivePath) == archives.end())
            archives.push_back(section.archivePath);
    return archives;
}

// Before anything else: the lock, and with it whatever a crashed run left to
// put back. A folder that cannot be locked for want of it, or of the right to
// write there, is refused by the check, as the temporary file's.
bool CPatchStep::Prepare(CReplaceJournal& journal, std::unique_ptr<ISystem::Lock>& lock)
{
    const ISystem::LockState state = m_system.LockFolder(m_folder, lock);
    if (state == ISystem::LockState::Busy)
        return Fail(texts::kInstallRunning);
    m_folderWritable = state == ISystem::LockState::Locked;
    if (!m_folderWritable)
        m_lockFailure = m_system.LastErrorText();
    if (m_folderWritable && !journal.Recover(m_folder))
        return Fail(MessageFor(RewriteResult::ReplaceFailed, journal.FailedPath()),
                    {"cannot put back", journal.FailedPath(), m_system.LastErrorText()});
    return true;
}

// The whole patch and every archive it names, reading no payload: whatever
// fails here has changed nothing, and the sink sees only the failure.
bool CPatchStep::CheckPatch()
{
    if (!m_patch.Open(m_patchPath, "rb", CFileStream::Reading::Skipping))
        return Fail("Nelze otevřít soubor " + Quoted(m_patchPath) + ".",
                    StreamFailure("cannot open", m_patchPath, m_patch));
    if (const ReadResult read = CheckPatchMagic(m_patch); !read)
        return Fail("Soubor " + Quoted(m_patchPath) + " není platný patch soubor.", PatchFailure(read));
    if (const ReadResult read = ReadSectionCount(m_patch, m_sectionCount); !read)
        return Fail(MessageFor(RewriteResult::PatchDamaged, {}), PatchFailure(read));

    std::uint64_t position = kFirstSectionOffset;
    std::uint64_t needed = 0;
    std::uint64_t largest = 0;
    std::string largestName;
    for (std::uint32_t i = 0; i < m_sectionCount; ++i) {
        if (m_system.Interrupted())
            return Stop();
        PatchSection section;
        if (const ReadResult read = ReadSectionName(m_patch, position, section.archiveName); !read)
            return Fail(MessageFor(RewriteResult::PatchDamaged, {}), PatchFailure(read));
        std::uint64_t newSize = 0;
        if (!CheckSection(section, newSize))
            return false;
        needed += newSize;
        if (newSize > largest) {
            largest = newSize;
            largestName = section.archiveName;
        }
        position = section.nextSectionOffset;
    }
    // The originals stay until the run ends: every new archive needs its room.
    m_needed = needed;
    if (const std::uint64_t free = m_dryRun || needed == 0 ? needed : m_system.FreeSpace(m_folder); free < needed)
        return FailSection(largestName, texts::kCannotWriteTemp,
                           {"cannot write", m_folder + texts::kTempFileName,
                            "the new archives need " + std::to_string(needed) + " bytes, " + std::to_string(free) +
                                " are free"});
    return true;
}

bool CPatchStep::CheckSection(PatchSection& section, std::uint64_t& newSize)
{
    const std::string& name = section.archiveName;
    const std::optional<std::string> archivePath = ArchivePathOf(name);
    if (!archivePath)
        return FailSection(name, "Neplatný název LOD souboru " + Quoted(name) + ".");
    if (const ReadResult read = ReadSectionEntries(m_patch, section); !read)
        return FailSection(name, MessageFor(RewriteResult::PatchDamaged, {}), PatchFailure(read));
    const std::string archiveFile = FileOf(*archivePath);
    // A folder on the way that is a link could lead the replacement anywhere.
    const bool below = archiveFile.compare(0, m_folder.size(), m_folder) == 0;
    if (m_system.PassesLink(m_folder, below ? archiveFile.substr(m_folder.size()) : NativePath(name)))
        return FailSection(name, MessageFor(RewriteResult::CannotOpenArchive, *archivePath),
                           {"cannot open", archiveFile, "a folder on its way is a link"});
    const ISystem::FileState state = m_system.ProbeFile(archiveFile);
    const std::string probeFailure = state == ISystem::FileState::NotAFile ? "not a file" : m_system.LastErrorText();
    if (state == ISystem::FileState::Missing || state == ISystem::FileState::NotAFile)
        return FailSection(name, MessageFor(RewriteResult::CannotOpenArchive, *archivePath),
                           {"cannot open", archiveFile, probeFailure});

    CArchiveRewriter rewriter(m_patch, section, m_sink);
    const RewriteResult result = rewriter.Check(archiveFile);
    m_sections.push_back(
        {name, archiveFile, rewriter.EntryCount(), rewriter.ReplacedCount(), result == RewriteResult::Applied});
    if (result != RewriteResult::Applied)
        return FailSection(name, MessageFor(result, *archivePath), rewriter.Failure());
    if (!m_dryRun && !m_folderWritable)
        return FailSection(name, texts::kCannotCreateTemp,
                           {"cannot create", m_folder + texts::kTempFileName, m_lockFailure});
    if (!m_dryRun && state == ISystem::FileState::Locked)
        return FailSection(name, MessageFor(RewriteResult::ReplaceFailed, *archivePath),
                           {"cannot replace", archiveFile, probeFailure});
    newSize = rewriter.NewSize();
    return true;
}

bool CPatchStep::WriteArchives(CReplaceJournal& journal)
{
    m_sections.clear();
    journal.Begin(m_folder);
    std::uint64_t position = kFirstSectionOffset;
    for (std::uint32_t i = 0; i < m_sectionCount; ++i) {
        PatchSection section;
        if (const ReadResult read = ReadSectionName(m_patch, position, section.archiveName); !read)
            return Abort(journal, RewriteResult::PatchDamaged, {}, PatchFailure(read));
        if (!WriteSection(section, journal))
            return false;
        position = section.nextSectionOffset;
    }
    // The last moment a stop request can still put everything back.
    if (m_system.Interrupted())
        return Abort(journal, RewriteResult::Interrupted, {});
    if (!journal.Commit())
        return Abort(journal, RewriteResult::WriteFailed, {}, {"cannot write", m_folder, m_system.LastErrorText()});
    return true;
}

bool CPatchStep::WriteSection(PatchSection& section, CReplaceJournal& journal)
{
    m_sink.SetStatusText("Upravuje se soubor " + Quoted(section.archiveName) + "...");
    // Checked already; a patch that changed since is damaged.
    const std::optional<std::string> archivePath = ArchivePathOf(section.archiveName);
    if (!archivePath)
        return Abort(journal, RewriteResult::PatchDamaged, {});
    if (const ReadResult read = ReadSectionEntries(m_patch, section); !read)
        return Abort(journal, RewriteResult::PatchDamaged, {}, PatchFailure(read));
    if (m_system.Interrupted())
        return Abort(journal, RewriteResult::Interrupted, {});

    const std::string archiveFile = FileOf(*archivePath);
    CArchiveRewriter rewriter(m_patch, section, m_sink);
    const RewriteResult result = rewriter.Rewrite(archiveFile, m_folder + texts::kTempFileName, m_system, journal);
    m_sections.push_back({section.archiveName, archiveFile, rewriter.EntryCount(), rewriter.ReplacedCount(),
                          result == RewriteResult::Applied});
    if (result == RewriteResult::PatchDamaged)
        return Abort(journal, result, *archivePath, StreamFailure("cannot read", m_patchPath, m_patch));
    if (result != RewriteResult::Applied)
        return Abort(journal, result, *archivePath, rewriter.Failure());
    return true;
}

// The archive's path when the name may be one: it fits a path buffer with the
// data folder, as the temporary file does, and stays inside the folder.
std::optional<std::string> CPatchStep::ArchivePathOf(const std::string& name) const
{
    const std::optional<std::string> path = JoinPath(m_dataFolder, name);
    if (!path || !JoinPath(m_dataFolder, texts::kTempFileName) || !IsSafeArchiveName(name) || NamesOwnFile(name))
        return std::nullopt;
    return path;
}

// Spelt as the game's files are, whatever the letter case of the patch.
std::string CPatchStep::FileOf(const std::string& archivePath) const
{
    return m_system.FindPath(archivePath, m_gameDir.size());
}

std::string CPatchStep::MessageFor(RewriteResult result, const std::string& archivePath) const
{
    switch (result) {
    case RewriteResult::CannotOpenArchive:
        return "Nelze otevřít LOD soubor " + Quoted(archivePath) + ".";
    case RewriteResult::UnsupportedFormat:
        return texts::kUnsupportedLod;
    case RewriteResult::CannotCreateTemp:
        return texts::kCannotCreateTemp;
    case RewriteResult::ArchiveDamaged:
        return "LOD soubor " + Quoted(archivePath) + " je poškozený.";
    case RewriteResult::PatchDamaged:
        return "Soubor " + Quoted(m_patchPath) + " je poškozený.";
    case RewriteResult::WriteFailed:
        return texts::kCannotWriteTemp;
    case RewriteResult::ReplaceFailed:
        return "Nelze nahradit LOD soubor " + Quoted(archivePath) + ".";
    case RewriteResult::TooLarge:
        return "LOD soubor " + Quoted(archivePath) + " by po úpravě přesáhl 4 GB.";
    case RewriteResult::Applied:
    case RewriteResult::Interrupted:
        break;
    }
    return {};
}

// A failure that the check finds in a section shows the section on the status
// line, as the rewrite of that section would have.
bool CPatchStep::FailSection(const std::string& archiveName, const std::string& text, const FailureDetail& detail)
{
    m_sink.SetStatusText("Upravuje se soubor " + Quoted(archiveName) + "...");
    return Fail(text, detail);
}

FailureDetail CPatchStep::PatchFailure(ReadResult result) const
{
    return ReadFailure(m_patchPath, result, m_patch);
}

// A failure that only writing reveals: the archives this run replaced go back
// before the failure is shown. What cannot go back now, the next run puts back.
bool CPatchStep::Abort(CReplaceJournal& journal, RewriteResult result, const std::string& archivePath,
                       const FailureDetail& detail)
{
    journal.RollBack();
    if (result == RewriteResult::Interrupted)
        return Stop();
    return Fail(MessageFor(result, archivePath), detail);
}

// The detail goes first: a terminal shows it after the message.
bool CPatchStep::Fail(const std::string& text, const FailureDetail& detail)
{
    m_patch.Close();
    m_sink.SetStepState(m_row, StepState::Failed);
    if (!detail.path.empty())
        m_sink.NoteFailure(detail);
    m_sink.ShowMessage(text, texts::kCaptionError, MessageIcon::Error);
    return false;
}

// The user asked to stop: the row fails with no message; the caller knows why.
bool CPatchStep::Stop()
{
    m_patch.Close();
    m_sink.SetStepState(m_row, StepState::Failed);
    return false;
}

bool CPatchStep::Succeed()
{
    m_patch.Close();
    m_sink.SetStepState(m_row, StepState::Done);
    m_sink.SetStatusText("");
    m_sink.SetProgressPos(0);
    return true;
}
