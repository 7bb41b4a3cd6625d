#include "Backup.h"

#include "FileStream.h"
#include "GamePaths.h"
#include "PathText.h"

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

std::size_t ChunkOf(std::uint64_t left)
{
    return static_cast<std::size_t>(std::min<std::uint64_t>(left, kCopyBuffer));
}

bool SameBytes(const std::string& a, const std::string& b)
{
    CFileStream first;
    CFileStream second;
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

} // namespace

bool CopyFileDurably(const std::string& from, const std::string& to)
{
    CFileStream in;
    CFileStream out;
    if (!in.Open(from, "rb") || !out.Open(to, "wb"))
        return false;
    std::vector<char> buffer(kCopyBuffer);
    bool copied = true;
    for (std::uint64_t left = in.Size(); left > 0 && copied; left -= ChunkOf(left))
        copied = in.Read(buffer.data(), ChunkOf(left)) && out.Write(buffer.data(), ChunkOf(left));
    copied = copied && out.Commit() && out.Close();
    if (!copied) {
        out.Close();
        std::remove(to.c_str());
    }
    return copied;
}

bool BackUpArchives(const std::vector<std::string>& archivePaths, const std::string& dataFolder,
                    const std::string& backupDir, std::string& error)
{
    // Every backup file is checked before the first is written.
    std::vector<std::pair<std::string, fs::path>> copies;
    for (const std::string& archive : archivePaths) {
        const std::string relative = archive.compare(0, dataFolder.size(), dataFolder) == 0
                                         ? archive.substr(dataFolder.size()) : std::string();
        if (relative.empty() || !IsSafeArchiveName(relative)) {
            error = Quoted(archive) + " is not in the data folder " + Quoted(dataFolder);
            return false;
        }
        const fs::path backup = fs::path(backupDir) / relative;
        std::error_code failure;
        const fs::file_status status = fs::symlink_status(backup, failure);
        if (fs::exists(status)) {
            if (fs::is_regular_file(status) && SameBytes(archive, NarrowPath(backup)))
                continue;
            error = Quoted(NarrowPath(backup)) + " already exists and differs from the archive; give a new backup folder";
            return false;
        }
        copies.emplace_back(archive, backup);
    }
    for (const auto& [archive, backup] : copies) {
        std::error_code failure;
        fs::create_directories(backup.parent_path(), failure);
        if (failure || !CopyFileDurably(archive, NarrowPath(backup))) {
            error = "cannot copy " + Quoted(archive) + " to " + Quoted(NarrowPath(backup));
            return false;
        }
    }
    return true;
}
