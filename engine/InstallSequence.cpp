#include "InstallSequence.h"

#include "FileStream.h"
#include "GameKeys.h"
#include "GamePaths.h"
#include "IStatusSink.h"
#include "ISystem.h"
#include "Originals.h"
#include "PatchFile.h"
#include "PatchStep.h"

#include <cstring>

namespace {

constexpr unsigned kStepPause = 500;
constexpr int kRowCount = 4;

std::string WithBackslash(std::string folder)
{
    if (folder.back() != '\\')
        folder += '\\';
    return folder;
}

} // namespace

CInstallSequence::CInstallSequence(IStatusSink& sink, ISystem& system) : m_sink(sink), m_system(system) {}

bool CInstallSequence::RunInstall()
{
    m_sink.BeginWaitCursor();
    for (int row = 0; row < kRowCount; ++row)
        m_sink.SetStepState(row, StepState::Pending);
    const bool installed = LocateGame(0) && ApplyPatch(1) && TimedStep(2) && TimedStep(3);
    if (installed)
        m_sink.ShowMessage(InstalledText(), texts::kCaptionDone, MessageIcon::Information);
    m_sink.EndWaitCursor();
    return installed;
}

// One more sentence where the installation cannot be taken back.
std::string CInstallSequence::InstalledText()
{
    if (!m_originalsKept)
        return texts::kInstalled + std::string(" ") + texts::kOriginalsNotKept;
    if (!MakeKnown())
        return texts::kInstalled + std::string(" ") + texts::kNotRegistered + "\"" +
               COriginals::FolderOf(m_strGameDir) + "\".";
    return texts::kInstalled;
}

// The game's own value is taken as it is. Only without it are the download
// stores' values asked, and each must name a folder that holds the patch's
// first archive; failing that, the user shows the way.
bool CInstallSequence::LocateGame(int row)
{
    m_sink.SetStepState(row, StepState::Running);
    m_sink.PumpMessages();
    m_system.Pause(kStepPause);

    std::string gameDir;
    bool found = ReadGameDir(kOriginalGameKey.subKey, kOriginalGameKey.valueName, gameDir);
    if (!found) {
        const std::optional<std::string> archive = FirstArchiveName();
        found = FindDownloadedGame(archive, gameDir) || (archive && ChooseGameDir(*archive, gameDir));
    }
    if (!found) {
        m_sink.SetStepState(row, StepState::Failed);
        m_sink.ShowMessage(texts::kGameNotFound, texts::kCaptionError, MessageIcon::Error);
        m_sink.SetStepState(row, StepState::Failed);
        return false;
    }
    m_strGameDir = gameDir;
    m_sink.SetStepState(row, StepState::Done);
    return true;
}

// The value as text: up to its first NUL, never beyond the 260 bytes read.
bool CInstallSequence::ReadValue(const char* subKey, const char* valueName, unsigned access, std::string& value)
{
    ISystem::RegKey key = 0;
    if (m_system.OpenKey(ISystem::RegRoot::LocalMachine, subKey, 0, access, key) != ISystem::kRegSuccess)
        return false;
    unsigned char data[260] = {};
    std::uint32_t size = sizeof data;
    const long status = m_system.QueryValue(key, valueName, data, size);
    m_system.CloseKey(key);
    if (status != ISystem::kRegSuccess)
        return false;
    const void* nul = std::memchr(data, '\0', sizeof data);
    const std::size_t length = nul ? static_cast<const unsigned char*>(nul) - data : sizeof data;
    value.assign(reinterpret_cast<const char*>(data), length);
    return true;
}

// A non-empty value ending in a backslash, from this program's view of the
// registry and then, where there is one apart, from the 32-bit programs' view.
bool CInstallSequence::ReadGameDir(const char* subKey, const char* valueName, std::string& gameDir)
{
    std::string value;
    if (ReadValue(subKey, valueName, ISystem::kKeyRead, value) && !value.empty()) {
        gameDir = WithBackslash(value);
        return true;
    }
    if (!m_system.HasOther32BitView())
        return false;
    if (!ReadValue(subKey, valueName, ISystem::kKeyRead | ISystem::kKeyWow64_32, value) || value.empty())
        return false;
    gameDir = WithBackslash(value);
    return true;
}

// Without a readable patch nothing can be checked: the first value is taken,
// and the patch step then says what is wrong with the patch.
bool CInstallSequence::FindDownloadedGame(const std::optional<std::string>& archive, std::string& gameDir)
{
    for (const GameKey& key : kDownloadGameKeys) {
        std::string candidate;
        if (ReadGameDir(key.subKey, key.valueName, candidate) && (!archive || Holds(candidate, *archive))) {
            gameDir = candidate;
            return true;
        }
    }
    return false;
}

bool CInstallSequence::ChooseGameDir(const std::string& archive, std::string& gameDir)
{
    std::string folder;
    while (m_sink.ChooseFolder(texts::kChooseGameFolder, folder)) {
        const std::string candidate = folder.empty() ? folder : WithBackslash(folder);
        if (!candidate.empty() && Holds(candidate, archive)) {
            gameDir = candidate;
            return true;
        }
        m_sink.ShowMessage(texts::kGameNotInFolder + ("\"" + ArchivePathIn(candidate, archive) + "\"."),
                           texts::kCaptionError, MessageIcon::Error);
    }
    return false;
}

// The archive of the patch's first section, which every copy of the game
// holds; nothing when the patch cannot be read that far or names no archive
// inside the data folder.
std::optional<std::string> CInstallSequence::FirstArchiveName()
{
    CFileStream patch;
    std::uint32_t sectionCount = 0;
    std::string name;
    if (!patch.Open(m_strPatchPath, "rb") || !CheckPatchMagic(patch) || !ReadSectionCount(patch, sectionCount) ||
        sectionCount == 0 || !ReadSectionName(patch, kFirstSectionOffset, name) || name.empty() ||
        !IsSafeArchiveName(name))
        return std::nullopt;
    return name;
}

std::string CInstallSequence::ArchivePathIn(const std::string& gameDir, const std::string& archive)
{
    return NativePath(DataFolderOf(gameDir) + archive);
}

bool CInstallSequence::Holds(const std::string& gameDir, const std::string& archive)
{
    const std::optional<std::string> path = JoinPath(DataFolderOf(gameDir), archive);
    CFileStream file;
    return path && file.Open(m_system.FindPath(*path, gameDir.size()), "rb");
}

bool CInstallSequence::ApplyPatch(int row)
{
    CPatchStep step(m_sink, m_system, m_strGameDir, m_strPatchPath);
    const bool applied = step.ApplyPatch(row);
    m_originalsKept = step.OriginalsKept();
    m_originalsCopied = step.OriginalsCopied();
    return applied;
}

bool CInstallSequence::TimedStep(int row)
{
    m_sink.SetStepState(row, StepState::Running);
    m_sink.PumpMessages();
    m_system.Pause(kStepPause);
    m_sink.SetStepState(row, StepState::Done);
    return true;
}
