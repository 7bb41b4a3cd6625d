#include "AsciiCase.h"
#include "Backup.h"
#include "Command.h"
#include "CommandLine.h"
#include "Cp1250.h"
#include "ConsoleSystem.h"
#include "GameLocation.h"
#include "GamePaths.h"
#include "TerminalSink.h"
#include "Texts.h"
#include "PathText.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] =
    "Usage: lodpatch restore DIR [--game-dir DIR | --wine-prefix DIR]\n"
    "\n"
    "Puts the archives saved by 'lodpatch apply --backup DIR' back into the game's\n"
    "data folder: every file under DIR goes to the same place under the data folder,\n"
    "and each archive is replaced whole or not at all.\n"
    "\n"
    "  DIR                the backup folder\n"
    "  --game-dir DIR     the game's folder, the one that holds \"data\"\n"
    "  --wine-prefix DIR  find the game in this Wine prefix's registry, as the\n"
    "                     installer would (default: $WINEPREFIX, else ~/.wine)\n";

bool Refuse(const std::string& problem)
{
    std::fprintf(stderr, "lodpatch: %s; nothing restored\n", problem.c_str());
    return false;
}

// The backup's files relative to it. Only folders and regular files are
// accepted: a link could carry the restore outside the data folder.
bool ListBackup(const fs::path& backupDir, std::vector<fs::path>& files)
{
    std::error_code failure;
    if (!fs::is_directory(backupDir, failure))
        return Refuse("\"" + NarrowPath(backupDir) + "\" is not a folder");
    fs::recursive_directory_iterator item(backupDir, failure);
    for (; !failure && item != fs::recursive_directory_iterator(); item.increment(failure)) {
        const fs::file_status status = item->symlink_status(failure);
        if (fs::is_directory(status))
            continue;
        const fs::path relative = item->path().lexically_relative(backupDir);
        if (!fs::is_regular_file(status))
            return Refuse("\"" + NarrowPath(item->path()) + "\" is not a regular file");
        // The engine's separators include the backslash; the name must stay
        // inside the data folder in its eyes too, and not be its temporary file.
        if (!IsSafeArchiveName(NarrowPath(relative)) ||
            EqualsAsciiNoCase(NarrowPath(relative.filename()), texts::kTempFileName))
            return Refuse("\"" + NarrowPath(item->path()) + "\" cannot name an archive");
        files.push_back(relative);
    }
    if (failure)
        return Refuse("cannot read \"" + NarrowPath(backupDir) + "\": " + failure.message());
    if (files.empty())
        return Refuse("\"" + NarrowPath(backupDir) + "\" holds no files");
    std::sort(files.begin(), files.end());
    return true;
}

// A complete copy beside the archive, on the disk before it takes the
// archive's place: the archive is always either its old or its new bytes.
bool RestoreFile(ISystem& system, const std::string& from, const std::string& to)
{
    const std::string temp = NarrowPath(fs::path(to).parent_path() / texts::kTempFileName);
    if (!CopyFileDurably(from, temp)) {
        std::fprintf(stderr, "lodpatch: cannot write \"%s\"\n", temp.c_str());
        return false;
    }
    if (!system.MoveOver(temp, to)) {
        std::remove(temp.c_str());
        std::fprintf(stderr, "lodpatch: cannot replace \"%s\"\n", to.c_str());
        return false;
    }
    return true;
}

int Run(const std::vector<std::string>& args)
{
    const CCommandLine line(args, {kGameDirOption, kWinePrefixOption}, {});
    if (!line.Error().empty())
        return UsageError(line.Error(), kUsage);
    if (line.Positionals().empty())
        return UsageError("restore needs the backup folder", kUsage);
    if (line.Positionals().size() > 1)
        return UsageError("unexpected argument \"" + line.Positionals()[1] + "\"", kUsage);
    if (line.Value(kGameDirOption) && line.Value(kGameDirOption)->empty())
        return UsageError("--game-dir needs a folder", kUsage);

    const fs::path backupDir = line.Positionals()[0];
    std::vector<fs::path> files;
    if (!ListBackup(backupDir, files))
        return kExitFailed;
    CTerminalSink sink(stdout, stderr, false);
    const std::optional<std::string> gameDir = LocateGameDir(line, sink, {}); // no patch: any registered folder
    if (!gameDir)
        return kExitFailed;

    CConsoleSystem system;
    const std::string dataFolder = NativePath(DataFolderOf(*gameDir));
    for (const fs::path& file : files) {
        const std::string archive = system.FindPath(dataFolder + NativePath(NarrowPath(file)), gameDir->size());
        if (!RestoreFile(system, NarrowPath(backupDir / file), archive))
            return kExitFailed;
        std::printf("Restored %s\n", PathToUtf8(archive).c_str());
    }
    return kExitOk;
}

} // namespace

const Command kRestoreCommand = {"restore", "put back the archives saved by 'apply --backup'", kUsage, Run};
