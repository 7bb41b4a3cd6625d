#include "GameLocation.h"

#include "CommandFailure.h"
#include "ConsoleSystem.h"
#include "GamePaths.h"
#include "InstallSequence.h"
#include "IStatusSink.h"
#include "PathText.h"
#include "Texts.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include "WinePrefix.h"
#include "WineRegistry.h"
#endif

namespace {

std::string WithSeparator(std::string folder)
{
    if (folder.back() != '/' && folder.back() != '\\')
        folder += kPathSeparator;
    return folder;
}

// LocateGame itself, so that the registry value is read and checked as the
// installer reads and checks it.
std::optional<std::string> LocateThrough(ISystem& system, IStatusSink& sink, const std::string& patchPath)
{
    CInstallSequence sequence(sink, system);
    sequence.m_strPatchPath = patchPath;
    if (!sequence.LocateGame(0))
        return std::nullopt;
    return sequence.m_strGameDir;
}

} // namespace

std::string GameDirProblem(const CCommandLine& line)
{
    const std::optional<std::string> dir = line.Value(kGameDirOption);
    const std::optional<std::string> prefix = line.Value(kWinePrefixOption);
    if (dir && prefix)
        return "give a game folder with --game-dir, or a Wine prefix to find it in, not both";
    if (dir && dir->empty())
        return "--game-dir needs a folder";
    if (prefix && prefix->empty())
        return "--wine-prefix needs a folder";
    return {};
}

std::optional<std::string> LocateGameDir(const CCommandLine& line, IStatusSink& sink, const std::string& patchPath)
{
    if (const std::optional<std::string> dir = line.Value(kGameDirOption))
        return WithSeparator(*dir);
#ifdef _WIN32
    CConsoleSystem system;
    const std::optional<std::string> gameDir = LocateThrough(system, sink, patchPath);
    if (!gameDir)
        ReportFailure("the game's folder is not in the registry; give --game-dir");
    return gameDir;
#else
    const std::string prefix = line.Value(kWinePrefixOption).value_or(DefaultWinePrefix());
    CWineRegistry registry(prefix);
    const std::optional<std::string> windowsDir = LocateThrough(registry, sink, patchPath);
    if (!windowsDir) {
        ReportFailure("no game's folder in the Wine prefix " + prefix + "; give --game-dir", prefix);
        return std::nullopt;
    }
    const std::optional<std::string> gameDir = UnixPathInPrefix(prefix, *windowsDir);
    if (!gameDir)
        ReportFailure("the drive of " + *windowsDir + " is not mapped in " + prefix + "/dosdevices", prefix);
    return gameDir ? std::optional<std::string>(WithSeparator(*gameDir)) : std::nullopt;
#endif
}

std::string LocatePatch(const std::string& gameDir)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::is_regular_file(texts::kPatchFileName, error))
        return texts::kPatchFileName;
    const fs::path gameFolder = fs::path(gameDir).parent_path(); // gameDir ends in a separator
    const fs::path beside = gameFolder.parent_path() / texts::kPatchFileName;
    if (gameFolder.has_parent_path() && fs::is_regular_file(beside, error))
        return NarrowPath(beside);
    return texts::kPatchFileName;
}
