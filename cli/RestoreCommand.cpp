#include "AsciiCase.h"
#include "ArchiveReader.h"
#include "Backup.h"
#include "BackupManifest.h"
#include "Command.h"
#include "CommandFailure.h"
#include "CommandLine.h"
#include "Cp1250.h"
#include "ConsoleSystem.h"
#include "FileStream.h"
#include "GameLocation.h"
#include "GamePaths.h"
#include "Interruption.h"
#include "JsonWriter.h"
#include "Originals.h"
#include "TerminalSink.h"
#include "Texts.h"
#include "PathText.h"
#include "ReplaceJournal.h"
#include "TerminalText.h"
#include "Uninstall.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] =
    "Usage: lodpatch restore DIR [--game-dir DIR | --wine-prefix DIR] [--changed-too] [--json] [-q]\n"
    "\n"
    "Puts the archives saved by 'lodpatch apply --backup DIR' back into the game's\n"
    "data folder: every file that DIR's manifest (lodpatch-backup.txt) names goes to\n"
    "the same place under the data folder. Every file is checked first (its size,\n"
    "its SHA-256, that it is a LOD archive); when any fails, nothing is restored.\n"
    "The archives are restored all or none: after a failure, or on the next run\n"
    "after a crash, those already restored are put back as they were.\n"
    "\n"
    "DIR may also be GAME/NaVU/original, where an installation (the installer's or\n"
    "'lodpatch apply') keeps the originals of the archives it replaces; each is\n"
    "checked by the size and write time recorded, and the game is the one that\n"
    "holds the folder, however DIR is spelt, unless --game-dir or --wine-prefix\n"
    "says otherwise. This is the installer's uninstall: an archive changed since\n"
    "the installation (a game update) is named and left as it is, its original\n"
    "still kept, unless --changed-too; once every original is back, the folder\n"
    "goes.\n"
    "\n"
    "  DIR                the backup folder\n"
    "  --game-dir DIR     the game's folder, the one that holds \"data\"\n"
    "  --wine-prefix DIR  find the game in this Wine prefix's registry, as the\n"
    "                     installer would (default: $WINEPREFIX, else ~/.wine)\n"
    "  --changed-too      put back the originals of archives changed since the\n"
    "                     installation too\n"
    "  --json             report as one JSON object on stdout (errors stay on stderr)\n"
    "  -q, --quiet        only errors and warnings: no line per archive restored\n";

bool Refuse(const std::string& problem, const std::string& path = {})
{
    ReportFailure(problem + "; nothing restored", path);
    return false;
}

struct BackupFile {
    CBackupManifest::File recorded;
    std::string path; // in the backup folder
};

// An original kept by an installation, which hashed nothing: its size and
// write time stand for its bytes.
bool CheckStamp(ISystem& system, const BackupFile& file, const std::string& shown)
{
    const std::optional<CBackupManifest::Stamp> stamp = FileStamp(system, file.path);
    if (!file.recorded.writeTime || !stamp)
        return Refuse("cannot read " + shown, file.path);
    if (stamp->size != file.recorded.size)
        return Refuse(shown + " has " + std::to_string(stamp->size) + " bytes, the manifest says " +
                          std::to_string(file.recorded.size),
                      file.path);
    if (!SameWriteTime(*file.recorded.writeTime, stamp->writeTime, stamp->localTimes))
        return Refuse(shown + " has changed since the manifest recorded it", file.path);
    return true;
}

bool CheckDigest(const BackupFile& file, const std::string& shown)
{
    std::uint64_t size = 0;
    std::string sha256;
    if (!DigestOfFile(file.path, size, sha256))
        return Refuse("cannot read " + shown, file.path);
    if (size != file.recorded.size)
        return Refuse(shown + " has " + std::to_string(size) + " bytes, the manifest says " +
                          std::to_string(file.recorded.size),
                      file.path);
    if (sha256 != file.recorded.sha256)
        return Refuse(shown + " does not match its SHA-256 in the manifest", file.path);
    return true;
}

// Whether the file is what the manifest recorded and reads as an archive.
// The file itself must be a regular file: a link could bring in anything.
bool CheckFile(ISystem& system, const BackupFile& file, const std::vector<std::string>& given)
{
    const std::string shown = "\"" + TerminalText(file.path, given) + "\"";
    std::error_code failure;
    const fs::file_status status = fs::symlink_status(PathOf(file.path), failure);
    if (!fs::exists(status))
        return Refuse(shown + " is missing", file.path);
    if (!fs::is_regular_file(status))
        return Refuse(shown + " is not a regular file", file.path);
    if (file.recorded.sha256.empty() ? !CheckStamp(system, file, shown) : !CheckDigest(file, shown))
        return false;
    CArchiveReader archive;
    std::string error;
    if (!archive.Open(file.path, error))
        return Refuse(TerminalText(error, given), file.path);
    return true;
}

// The manifest's files, every one checked before anything is touched. Files
// in the folder that it does not name (notes, anything added) are left alone.
bool CheckBackup(ISystem& system, const std::string& backupDir, std::vector<BackupFile>& files)
{
    const std::vector<std::string> given = {backupDir};
    std::error_code failure;
    if (!fs::is_directory(PathOf(backupDir), failure))
        return Refuse("\"" + TerminalText(backupDir, given) + "\" is not a folder", backupDir);
    const std::string manifestPath = NarrowPath(PathOf(backupDir) / PathOf(CBackupManifest::kFileName));
    CBackupManifest manifest;
    std::string error;
    if (!manifest.Load(system, manifestPath, error))
        return Refuse("\"" + TerminalText(manifestPath, given) + "\" " + error +
                          "; only a backup that 'lodpatch apply --backup' completed can be restored",
                      manifestPath);
    if (std::string bad; !manifest.HasOnlyArchiveNames(bad))
        return Refuse("\"" + TerminalText(NarrowPath(PathOf(backupDir) / PathOf(NativePath(bad))), given) +
                          "\" cannot name an archive",
                      manifestPath);
    for (const CBackupManifest::File& recorded : manifest.Files()) {
        const std::string path = NarrowPath(PathOf(backupDir) / PathOf(NativePath(recorded.name)));
        // A folder of the backup that is a link would bring in files from anywhere.
        if (system.PassesLink(NarrowPath(PathOf(backupDir) / ""), NativePath(recorded.name)))
            return Refuse("\"" + TerminalText(path, given) + "\" lies behind a folder that is a link", path);
        files.push_back({recorded, path});
    }
    if (files.empty())
        return Refuse("the manifest of \"" + TerminalText(backupDir, given) + "\" names no files", manifestPath);
    for (const BackupFile& file : files)
        if (!CheckFile(system, file, given))
            return false;
    return true;
}

// The restored archive keeps the mode and owner of the one it replaces, as
// an installation's does.
bool TakeOwnerAndMode(const std::string& temp, const std::string& archive)
{
    CFileStream copy;
    CFileStream original;
    return copy.Open(temp, "r+b") && original.Open(archive, "rb") && copy.TakeOwnerAndModeOf(original);
}

// A complete copy in the data folder (where a crashed run's is found and
// removed), on the disk before the journal puts it in the archive's place.
// The copy is hashed again as it is made, where the manifest has a hash: the
// backup may have changed since it was checked.
bool RestoreFile(ISystem& system, CReplaceJournal& journal, const BackupFile& file, const std::string& to,
                 const std::string& dataFolder, const std::vector<std::string>& given)
{
    const std::string temp = dataFolder + texts::kTempFileName;
    std::string sha256;
    // The copy must have the size the manifest records, not merely the
    // backup's: a backup cut short since it was checked is no archive.
    if (std::string why; !CopyFileHashing(file.path, temp, sha256, why, file.recorded.size)) {
        ReportFailure("cannot write \"" + TerminalText(temp, given) + "\": " + TerminalText(why, given), temp, why);
        return false;
    }
    if (!file.recorded.sha256.empty() && sha256 != file.recorded.sha256) {
        CFileStream::Remove(temp);
        ReportFailure("\"" + TerminalText(file.path, given) + "\" changed while it was restored", file.path);
        return false;
    }
    if (!TakeOwnerAndMode(temp, to) || !journal.Replace(temp, to)) {
        const std::string why = system.LastErrorText();
        CFileStream::Remove(temp);
        const std::string shown = why.empty() ? std::string() : ": " + TerminalText(why, given);
        ReportFailure("cannot replace \"" + TerminalText(to, given) + "\"" + shown, to, why);
        return false;
    }
    return true;
}

// Every archive restored, or, after a failure, every one as it was. Like an
// installation, under the data folder's lock and after putting back what a
// crashed run left.
bool RestoreAll(ISystem& system, IStatusSink& sink, const std::string& gameDir, const std::vector<BackupFile>& files,
                const std::vector<std::string>& given, std::vector<std::string>& restored)
{
    const std::string dataFolder = system.FindPath(NativePath(DataFolderOf(gameDir)), gameDir.size());
    std::unique_ptr<ISystem::Lock> lock;
    const ISystem::LockState state = system.LockFolder(dataFolder, lock);
    if (state == ISystem::LockState::Busy) {
        sink.ShowMessage(texts::kInstallRunning, texts::kCaptionError, MessageIcon::Error);
        KeepFailure({Cp1250ToUtf8(texts::kInstallRunning), dataFolder, {}});
        return false;
    }
    if (state == ISystem::LockState::NotWritable)
        return Refuse("\"" + TerminalText(dataFolder, given) + "\" cannot be written", dataFolder);
    CReplaceJournal journal(system);
    if (!journal.Recover(dataFolder)) {
        ReportFailure("an interrupted run left \"" + TerminalText(journal.FailedPath(), given) +
                          "\" to be put back, and it cannot be; nothing restored",
                      journal.FailedPath());
        return false;
    }
    // The journal keeps the original of each archive it replaces: an archive
    // must be there, a plain file, to be restored, and not behind a folder
    // that is a link out of the data folder.
    std::vector<std::string> archives;
    for (const BackupFile& file : files) {
        archives.push_back(system.FindPath(dataFolder + NativePath(file.recorded.name), gameDir.size()));
        const bool below = archives.back().compare(0, dataFolder.size(), dataFolder) == 0;
        if (system.PassesLink(dataFolder,
                              below ? archives.back().substr(dataFolder.size()) : NativePath(file.recorded.name)))
            return Refuse("\"" + TerminalText(archives.back(), given) + "\" lies behind a folder that is a link",
                          archives.back());
        std::error_code failure;
        if (!fs::is_regular_file(fs::symlink_status(PathOf(archives.back()), failure)))
            return Refuse("\"" + TerminalText(archives.back(), given) + "\" is not an archive in the data folder",
                          archives.back());
    }
    journal.Begin(dataFolder);
    bool ok = true;
    for (std::size_t i = 0; i < files.size() && ok; ++i) {
        if (system.Interrupted()) {
            ReportFailure("interrupted");
            ok = false;
        } else {
            ok = RestoreFile(system, journal, files[i], archives[i], dataFolder, given);
        }
    }
    // The last moment a stop request can still put everything back.
    if (ok && system.Interrupted()) {
        ReportFailure("interrupted");
        ok = false;
    }
    if (!ok || !journal.Commit()) {
        const bool putBack = journal.RollBack();
        if (putBack)
            ReportFailure("every archive is as it was; nothing restored");
        else
            ReportFailure("\"" + TerminalText(journal.FailedPath(), given) +
                              "\" could not be put back yet; the next run of lodpatch puts it back",
                          journal.FailedPath());
        return false;
    }
    restored = archives;
    return true;
}

// The originals an installation kept, put back as the installer's uninstall
// does, by the same engine object: archives changed since are named and left
// as they are, their originals still kept, unless changedToo.
bool RestoreInstallation(ISystem& system, IStatusSink& sink, const std::string& gameDir, bool changedToo,
                         const std::vector<std::string>& given, std::vector<std::string>& restored,
                         std::vector<std::string>& kept)
{
    CUninstall uninstall(system, gameDir);
    if (!uninstall.Check() || !uninstall.PutBack(changedToo)) {
        if (CInterruption::Requested())
            ReportFailure("interrupted; every archive is as it was");
        else
            sink.ShowMessage(uninstall.Message(), texts::kCaptionError, MessageIcon::Error);
        KeepFailure({Cp1250ToUtf8(uninstall.Message()), uninstall.FailedPath(), {}});
        return false;
    }
    restored = uninstall.PutBackArchives();
    kept = uninstall.Kept();
    for (const std::string& archive : kept)
        std::fprintf(stderr,
                     "lodpatch: \"%s\" has changed since the installation; it stays as it is, its original kept "
                     "(--changed-too puts that back too)\n",
                     TerminalText(archive, given).c_str());
    return true;
}

// The game whose originals' folder `folder` is, found by what the folder is
// (its real path ends in NaVU/original), not by how it is spelt: ".",
// "original/." and a relative path from inside the game all name it.
std::optional<std::string> HolderOf(const std::string& folder)
{
    std::error_code failure;
    const fs::path real = fs::canonical(PathOf(folder), failure);
    if (failure)
        return std::nullopt;
    return COriginals::GameDirOf(NarrowPath(real));
}

bool SameFolder(const std::string& a, const std::string& b)
{
    std::error_code failure;
    return fs::equivalent(PathOf(a), PathOf(b), failure);
}

// Paths not yet known are null: the run failed before it found them.
void WriteReport(bool ok, const std::string& backupDir, const std::optional<std::string>& gameDir,
                 const std::vector<std::string>& restored, const std::vector<std::string>& kept)
{
    CJsonWriter json(stdout);
    json.BeginReport("restore", ok);
    json.Key("backupDir");
    json.Path(backupDir);
    json.Key("gameDir");
    gameDir ? json.Path(*gameDir) : json.Null();
    json.Key("archives");
    json.BeginArray();
    for (const std::string& archive : restored)
        json.Path(archive);
    json.EndArray();
    json.Key("kept");
    json.BeginArray();
    for (const std::string& archive : kept)
        json.Path(archive);
    json.EndArray();
    json.EndObject();
}

int Run(const std::vector<std::string>& args)
{
    const CCommandLine line(args, {kGameDirOption, kWinePrefixOption},
                            {"--json", "--changed-too", kQuietFlag, kQuietLongFlag});
    if (const std::string problem = line.ProblemUnlessOne("restore needs the backup folder"); !problem.empty())
        return UsageError(problem, kUsage);
    if (const std::string problem = GameDirProblem(line); !problem.empty())
        return UsageError(problem, kUsage);

    const CInterruption interruption;
    const bool asJson = line.Has("--json");
    const std::string& backupDir = line.Positionals()[0];
    CTerminalSink sink(asJson ? stderr : stdout, stderr, false); // with --json stdout holds the report alone
    const std::optional<std::string> holder = HolderOf(backupDir);
    const bool located = line.Value(kGameDirOption) || line.Value(kWinePrefixOption) || !holder;
    CConsoleSystem system;
    std::vector<BackupFile> files;
    std::optional<std::string> gameDir;
    // An installation's originals, of the game located: the uninstall.
    const bool installation = holder && (!located || [&] {
                                  gameDir = LocateGameDir(line, sink, {});
                                  return gameDir && SameFolder(*gameDir, *holder);
                              }());
    if (installation)
        gameDir = holder;
    else if (!CheckBackup(system, backupDir, files))
        gameDir.reset();
    else if (!holder)
        gameDir = LocateGameDir(line, sink, {}); // no patch: any registered folder
    std::vector<std::string> restored;
    std::vector<std::string> kept;
    const std::vector<std::string> given = {gameDir.value_or(""), backupDir};
    const bool ok = gameDir && (installation ? RestoreInstallation(system, sink, *gameDir, line.Has("--changed-too"),
                                                                   given, restored, kept)
                                             : RestoreAll(system, sink, *gameDir, files, given, restored));
    if (asJson)
        WriteReport(ok, backupDir, gameDir, restored, kept);
    else if (!IsQuiet(line))
        for (const std::string& archive : restored)
            std::printf("Restored %s\n", TerminalText(archive, given).c_str());
    if (ok && CInterruption::Requested()) // too late to put anything back: the run says so
        std::fputs("lodpatch: finished before it could stop; every archive is restored\n", stderr);
    if (ok)
        return kExitOk;
    return CInterruption::Requested() ? CInterruption::ExitStatus() : kExitFailed;
}

} // namespace

const Command kRestoreCommand = {"restore", "put back the archives saved by 'apply --backup'", kUsage, Run};
