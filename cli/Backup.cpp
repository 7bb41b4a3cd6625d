/*
 * Backs up archives from the data folder into a backup folder, keeping each archive's path below
 * it, and records each copy's size and SHA-256 in a CBackupManifest. BackUpArchives first checks
 * every archive's relative name and any backup file already present, comparing that file byte for
 * byte with the archive. Only then does it copy the missing ones. Each copy goes to a .partial
 * name through CopyFileHashing, which hashes while it copies, and is renamed into place with
 * ISystem::MoveOver. The manifest is saved after all copies succeed. SameBytes and DigestOfFile
 * read files in 64 KiB pieces, so archive size never sets memory use.
 */
#include "Backup.h"

#include "AsciiCase.h"
#include "BackupManifest.h"
#include "DurableCopy.h"
#include "FileStream.h"
#include "GamePaths.h"
#include "ISystem.h"
#include "PathText.h"
#include "Sha256.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Archives run to hundreds of megabytes; they pass through this much memory.
constexpr std::size_t kCopyBuffer = 1 << 16;
// IsOwnName refuses names with this suffix, so no archive's backup can collide with another's
// half-written copy.
constexpr char kPartialSuffix[] = ".partial";

std::size_t ChunkOf(std::uint64_t left)
{
    // The next piece to read: 64 KiB, or whatever is left at the end. For example, 150,000 bytes
    // go as 65,536, 65,536 and 18,928.
    return static_cast<std::size_t>(std::min<std::uint64_t>(left, kCopyBuffer));
}

bool SameBytes(const std::string& a, const std::string& b)
{
    CFileStream first;
    CFileStream second;
    // Equal sizes are checked first, then both files are read in step. Any open or read failure
    // counts as different.
    if (!first.Open(a, "rb") || !second.Open(b, "rb") || first.Size() != second.Size())
        return false;
    std::vector<char> firstBytes(kCopyBuffer);
    std::vector<char> secondBytes(kCopyBuffer);
    for (std::uint64_t left = first.Size(); left > 0; left -= ChunkOf(left)) {
        const std::size_t chunk = ChunkOf(left);
        if (!first.Read(firstBytes.data(), chunk) || !second.Read(secondBytes.data(), chunk) ||
            std::memcmp(firstBytes.data(), secondBytes.data(), chunk) != 0)
            return false;
    }
    return true;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The name as the manifest records it: '/' between folders on every system.
std::string ManifestName(std::string relative)
{
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return relative;
}

bool HasControlByte(const std::string& text)
{
    // Bytes below 0x20, tab and newline included, are refused. A newline in a name would split a
    // manifest line.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The manifest, and the names copies are written under before their rename.
bool IsOwnName(const std::string& name)
{
    // sizeof counts the array's terminating zero, hence the - 1. The manifest name is matched as a
    // prefix, so "lodpatch-backup.txt.new" is caught too.
    const std::size_t own = sizeof CBackupManifest::kFileName - 1;
    const std::size_t partial = sizeof kPartialSuffix - 1;
    return EqualsAsciiNoCase(name.substr(0, own), CBackupManifest::kFileName) ||
           (name.size() >= partial && EqualsAsciiNoCase(name.substr(name.size() - partial), kPartialSuffix));
}

// The backup folder is the user's to choose; the folders between it and a
// backup file are made here, and must be folders, not links that carry the
// file elsewhere.
bool MakeFolders(const fs::path& backupDir, const fs::path& relativeFolder)
{
    std::error_code failure;
    // backupDir itself may be a link the user chose; only is_directory, which follows links, is
    // asked of it.
    fs::create_directories(backupDir, failure);
    if (!fs::is_directory(backupDir, failure))
        return false;
    fs::path folder = backupDir;
    for (const fs::path& component : relativeFolder) {
        folder /= component;
        // symlink_status does not follow links, so a link at any folder made under backupDir, or a
        // file standing there, fails the walk.
        fs::create_directory(folder, failure);
        if (failure || !fs::is_directory(fs::symlink_status(folder, failure)))
            return false;
    }
    return true;
}

} // namespace

bool CopyFileHashing(const std::string& from, const std::string& to, std::string& sha256, std::string& why,
                     std::optional<std::uint64_t> expectedSize)
{
    CSha256 digest;
    CopyRequest request;
    request.expectedSize = expectedSize;
    // The callback sees each piece as it is copied, so the digest covers exactly the bytes
    // CopyFileDurably wrote. sha256 is set only on success.
    request.observe = [&digest](const std::uint8_t* data, std::size_t size) { digest.Update(data, size); };
    if (!CopyFileDurably(from, to, request, &why))
        return false;
    sha256 = digest.HexDigest();
    return true;
}

bool DigestOfFile(const std::string& path, std::uint64_t& size, std::string& sha256)
{
    CFileStream in;
    if (!in.Open(path, "rb"))
        return false;
    std::vector<char> buffer(kCopyBuffer);
    CSha256 digest;
    for (std::uint64_t left = in.Size(); left > 0; left -= ChunkOf(left)) {
        if (!in.Read(buffer.data(), ChunkOf(left)))
            return false;
        digest.Update(buffer.data(), ChunkOf(left));
    }
    // size and sha256 are set only after every piece was read.
    size = in.Size();
    sha256 = digest.HexDigest();
    return true;
}

bool BackUpArchives(ISystem& system, const std::vector<std::string>& archivePaths, const std::string& dataFolder,
                    const std::string& backupDir, std::string& error)
{
    const std::string manifestPath = NarrowPath(PathOf(backupDir) / PathOf(CBackupManifest::kFileName));
    CBackupManifest manifest;
    std::error_code failure;
    // An existing manifest is loaded so that this run adds to its records rather than dropping
    // them. A manifest that fails to load stops the run before anything is written.
    if (fs::exists(fs::symlink_status(PathOf(manifestPath), failure)) &&
        !manifest.Load(system, manifestPath, error)) {
        error = Quoted(manifestPath) + " " + error + "; give a new backup folder";
        return false;
    }
    // Every backup file is checked before the first is written.
    std::vector<std::pair<std::string, std::string>> copies; // archive, name in the backup
    for (const std::string& archive : archivePaths) {
        // Only archives whose path starts with dataFolder are taken. For example, "D:/Game/Data/"
        // and "D:/Game/Data/sub/x.lod" give "sub/x.lod". Any other path leaves relative empty and
        // is refused below.
        const std::string relative = archive.compare(0, dataFolder.size(), dataFolder) == 0
                                         ? archive.substr(dataFolder.size())
                                         : std::string();
        const std::string name = ManifestName(relative);
        if (relative.empty() || !IsSafeArchiveName(relative) || HasControlByte(relative) || IsOwnName(name)) {
            error = Quoted(archive) + " cannot be backed up from the data folder " + Quoted(dataFolder);
            return false;
        }
        const std::string backup = NarrowPath(PathOf(backupDir) / PathOf(relative));
        // symlink_status sees a link at the backup name as itself, not its target, so a link fails
        // is_regular_file and is refused.
        const fs::file_status status = fs::symlink_status(PathOf(backup), failure);
        if (!fs::exists(status)) {
            copies.emplace_back(archive, name);
            continue;
        }
        // An identical backup is kept and recorded with its own size and hash, without copying.
        CBackupManifest::File kept{name, 0, {}, {}, {}};
        if (!fs::is_regular_file(status) || !SameBytes(archive, backup) ||
            !DigestOfFile(backup, kept.size, kept.sha256)) {
            error = Quoted(backup) + " already exists and differs from the archive; give a new backup folder";
            return false;
        }
        manifest.Put(kept);
    }
    // Second pass: only archives with no backup yet, after every check above has passed.
    for (const auto& [archive, name] : copies) {
        const fs::path relative = PathOf(NativePath(name));
        const std::string backup = NarrowPath(PathOf(backupDir) / relative);
        const std::string aside = backup + kPartialSuffix;
        CBackupManifest::File copy{name, 0, {}, {}, {}};
        if (!MakeFolders(PathOf(backupDir), relative.parent_path())) {
            error = "cannot copy " + Quoted(archive) + " to " + Quoted(aside);
            return false;
        }
        if (std::string why; !CopyFileHashing(archive, aside, copy.sha256, why)) {
            error = "cannot copy " + Quoted(archive) + " to " + Quoted(aside) + ": " + why;
            return false;
        }
        // The size recorded is that of the copy on disk.
        copy.size = fs::file_size(PathOf(aside), failure);
        // On a failed size query or rename, the .partial file is removed so no stray copy remains.
        // The filesystem's error is preferred to the system's.
        if (failure || !system.MoveOver(aside, backup)) {
            const std::string why = failure ? failure.message() : system.LastErrorText();
            CFileStream::Remove(aside);
            error = "cannot rename " + Quoted(aside) + " to " + Quoted(backup) + (why.empty() ? "" : ": " + why);
            return false;
        }
        manifest.Put(copy);
    }
    // Saved last, so a manifest on disk names only copies that were fully written and renamed.
    if (!manifest.Save(system, manifestPath)) {
        error = "cannot write " + Quoted(manifestPath);
        return false;
    }
    return true;
}
