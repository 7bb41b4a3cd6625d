#include "PatchStep.h"

#include "AsciiCase.h"
#include "GamePaths.h"
#include "IStatusSink.h"
#include "ISystem.h"
#include "PatchFile.h"
#include "Texts.h"

namespace {

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The archive may not be the temporary file itself: it would be emptied while
// it is read.
bool NamesTempFile(const std::string& name)
{
    std::string last = name.substr(name.find_last_of("\\/") + 1);
    while (!last.empty() && (last.back() == '.' || last.back() == ' '))
        last.pop_back();
    return EqualsAsciiNoCase(last, texts::kTempFileName);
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
    m_sink.SetStepState(row, StepState::Running);
    m_sink.PumpMessages();

    const std::string dataFolder = DataFolderOf(m_gameDir);
    const std::string damaged = MessageFor(RewriteResult::PatchDamaged, {});
    if (!m_patch.Open(m_patchPath, "rb"))
        return Fail("Nelze otevřít soubor " + Quoted(m_patchPath) + ".");
    if (!CheckPatchMagic(m_patch))
        return Fail("Soubor " + Quoted(m_patchPath) + " není platný patch soubor.");
    std::uint32_t sectionCount = 0;
    if (!ReadSectionCount(m_patch, sectionCount))
        return Fail(damaged);

    std::uint64_t position = kFirstSectionOffset;
    for (std::uint32_t i = 0; i < sectionCount; ++i) {
        PatchSection section;
        if (!ReadSectionName(m_patch, position, section.archiveName))
            return Fail(damaged);
        if (!ApplySection(dataFolder, section))
            return false;
        position = section.nextSectionOffset;
    }
    m_patch.Close();

    m_sink.SetStepState(row, StepState::Done);
    m_sink.SetStatusText("");
    m_sink.SetProgressPos(0);
    return true;
}

bool CPatchStep::ApplySection(const std::string& dataFolder, PatchSection& section)
{
    m_sink.SetStatusText("Upravuje se soubor " + Quoted(section.archiveName) + "...");
    const std::string& name = section.archiveName;
    const std::optional<std::string> archivePath = JoinPath(dataFolder, name);
    if (!archivePath || !IsSafeArchiveName(name) || NamesTempFile(name))
        return Fail("Neplatný název LOD souboru " + Quoted(name) + ".");
    if (!ReadSectionEntries(m_patch, section))
        return Fail(MessageFor(RewriteResult::PatchDamaged, {}));
    return RewriteArchive(section, dataFolder, *archivePath);
}

bool CPatchStep::RewriteArchive(const PatchSection& section, const std::string& dataFolder,
                                const std::string& archivePath)
{
    const std::optional<std::string> tempPath = JoinPath(dataFolder, texts::kTempFileName);
    if (!tempPath)
        return Fail("Neplatný název LOD souboru " + Quoted(section.archiveName) + ".");
    // Spelt as the game's files are, whatever the letter case of the patch.
    const std::string archiveFile = m_system.FindPath(archivePath, m_gameDir.size());
    const std::string folder = m_system.FindPath(NativePath(dataFolder), m_gameDir.size());
    const std::string tempFile = folder + texts::kTempFileName;

    CArchiveRewriter rewriter(m_patch, section, m_sink);
    const RewriteResult result =
        m_dryRun ? rewriter.Check(archiveFile) : rewriter.Rewrite(archiveFile, tempFile, m_system);
    m_sections.push_back({section.archiveName, archiveFile, rewriter.EntryCount(), rewriter.ReplacedCount(),
                          result == RewriteResult::Applied});
    if (result != RewriteResult::Applied)
        return Fail(MessageFor(result, archivePath));
    return true;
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
    case RewriteResult::Applied:
        break;
    }
    return {};
}

bool CPatchStep::Fail(const std::string& text)
{
    m_sink.SetStepState(m_row, StepState::Failed);
    m_sink.ShowMessage(text, texts::kCaptionError, MessageIcon::Error);
    return false;
}
