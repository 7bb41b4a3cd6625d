/*
 * Finds the game folder and the patch file a command works on. A given --game-dir is checked by
 * GameDirMistake and, when it holds the data folder, returned with a trailing separator. Otherwise
 * a CInstallSequence locates the game through the console system on Windows, or through a Wine
 * prefix's registry elsewhere, where the Windows path is then turned into a Unix one through the
 * prefix. GameDirProblem only rejects conflicting or empty options and is meant to run before
 * LocateGameDir. Each failure is reported once through ReportFailure before nothing is returned.
 */
#include "GameLocation.h"

#include "AsciiCase.h"
#include "CommandFailure.h"
#include "ConsoleSystem.h"
#include "GamePaths.h"
#include "InstallSequence.h"
#include "IStatusSink.h"
#include "PathText.h"
#include "TerminalText.h"
#include "Texts.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include "WinePrefix.h"
#include "WineRegistry.h"
#endif

namespace {

// Appends kPathSeparator unless the folder already ends in either slash, so "/g/x" becomes "/g/x/"
// and "C:\x\" stays; back() needs a non-empty folder, and GameDirProblem turns away an empty
// --game-dir.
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
    // Set before LocateGame, which uses it to judge a download store's folder by the patch's first
    // archive.
    sequence.m_strPatchPath = patchPath;
    if (!sequence.LocateGame(0))
        return std::nullopt;
    return sequence.m_strGameDir;
}

// What is wrong with a folder given as --game-dir, said with what to give
// instead: a missing folder, the data folder itself (the archives would be
// looked for a level too deep), a folder without one; empty when it is a game's.
std::string GameDirMistake(const std::string& dir)
{
    namespace fs = std::filesystem;
    // Every message starts with the option and the folder as the user typed them.
    const std::string shown = "--game-dir " + TerminalText(dir, {dir});
    std::error_code error;
    // The error_code overload makes a folder that cannot be examined count as missing instead of
    // throwing.
    if (!fs::is_directory(PathOf(dir), error))
        return shown + ": no such folder; give the game's folder, the one that holds Data";
    const std::string gameDir = WithSeparator(dir);
    CConsoleSystem system;
    // FindPath gets the length of the game folder's part; when what it returns is a directory, the
    // folder is a game's and no mistake is reported.
    if (fs::is_directory(PathOf(system.FindPath(NativePath(DataFolderOf(gameDir)), gameDir.size())), error))
        return {};
    // For "/g/x/Data/" this gives "/g/x/Data", whose filename is "Data".
    const fs::path folder = PathOf(gameDir).parent_path(); // without the separator
    // Case does not matter, so "data" and "DATA" are caught too.
    if (EqualsAsciiNoCase(NarrowPath(folder.filename()), texts::kDataFolder)) {
        // "--game-dir Data" has no parent path, so "." is suggested.
        const std::string parent = folder.has_parent_path() ? NarrowPath(folder.parent_path()) : ".";
        return shown + " is the game's data folder; give the folder that holds it: --game-dir " +
               TerminalText(parent, {parent});
    }
    return shown + " holds no Data folder; give the game's folder, the one that holds Data";
}

} // namespace

std::string GameDirProblem(const CCommandLine& line)
{
    const std::optional<std::string> dir = line.Value(kGameDirOption);
    const std::optional<std::string> prefix = line.Value(kWinePrefixOption);
    // Conflict is checked first: "--game-dir '' --wine-prefix p" reports both options, not the
    // empty folder.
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
    // A given folder wins over any registry search, and the registry is not read at all.
    if (const std::optional<std::string> dir = line.Value(kGameDirOption)) {
        if (const std::string mistake = GameDirMistake(*dir); !mistake.empty()) {
            ReportFailure(mistake, *dir);
            return std::nullopt;
        }
        return WithSeparator(*dir);
    }
#ifdef _WIN32
    CConsoleSystem system;
    const std::optional<std::string> gameDir = LocateThrough(system, sink, patchPath);
    if (!gameDir)
        ReportFailure("the game's folder is not in the registry; give --game-dir");
    return gameDir;
#else
    // Without --wine-prefix, DefaultWinePrefix() decides which prefix is searched.
    const std::string prefix = line.Value(kWinePrefixOption).value_or(DefaultWinePrefix());
    CWineRegistry registry(prefix);
    // The registry is passed where LocateThrough takes an ISystem, so the installer's lookup reads
    // the prefix's registry.
    const std::optional<std::string> windowsDir = LocateThrough(registry, sink, patchPath);
    if (!windowsDir) {
        ReportFailure("no game's folder in the Wine prefix " + prefix + "; give --game-dir", prefix);
        return std::nullopt;
    }
    // The located folder is a Windows path; it needs its drive mapped in the prefix to become a
    // Unix path.
    const std::optional<std::string> gameDir = UnixPathInPrefix(prefix, *windowsDir);
    if (!gameDir)
        ReportFailure("the drive of " + *windowsDir + " is not mapped in " + prefix + "/dosdevices", prefix);
    // The separator is added only when mapping succeeded.
    return gameDir ? std::optional<std::string>(WithSeparator(*gameDir)) : std::nullopt;
#endif
}

std::optional<std::string> LocatePatch(const std::string& gameDir)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // A relative name, so the current folder is tried first.
    if (fs::is_regular_file(PathOf(texts::kPatchFileName), error))
        return texts::kPatchFileName;
    // Dropping the trailing separator gives the game folder itself: "/g/Game/" becomes "/g/Game",
    // and the patch is then sought in "/g".
    const fs::path gameFolder = PathOf(gameDir).parent_path(); // gameDir ends in a separator
    const fs::path beside = gameFolder.parent_path() / PathOf(texts::kPatchFileName);
    // A relative game folder such as "Game/" has no parent, so the beside search is skipped and
    // the message names only the current folder.
    if (gameFolder.has_parent_path() && fs::is_regular_file(beside, error))
        return NarrowPath(beside);
    std::string where = "in the current folder";
    if (gameFolder.has_parent_path()) {
        const std::string besideFolder = NarrowPath(gameFolder.parent_path());
        where += ", nor beside the game's folder in \"" + TerminalText(besideFolder, {besideFolder}) + "\"";
    }
    ReportFailure(std::string("no ") + texts::kPatchFileName + " " + where + "; give --patch FILE",
                  texts::kPatchFileName);
    return std::nullopt;
}
