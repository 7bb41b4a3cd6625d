#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ISystem;

// The list of a backup's files, each with its size and SHA-256, kept in the
// backup folder. It is written last, so a backup whose manifest is there is
// complete; restore takes only the files it names, and each only when it
// still has its recorded size and hash.
//
// A text file: the line "lodpatch backup 1", then one line per file:
// 64 hex digits, a space, the size in bytes, a space, and the file's path
// relative to the backup folder with '/' between folders.
class CBackupManifest {
public:
    static constexpr char kFileName[] = "lodpatch-backup.txt";

    struct File {
        std::string name;
        std::uint64_t size = 0;
        std::string sha256;
    };

    // False, with the reason in error ("is missing", "is damaged at line 3"),
    // when the file is missing, not a regular file, or not a manifest line
    // for line.
    bool Load(const std::string& path, std::string& error);
    // Written aside, pushed to the disk and renamed over `path`.
    bool Save(ISystem& system, const std::string& path) const;

    const std::vector<File>& Files() const { return m_files; }
    // Adds a file, or replaces the record of the one of that name.
    void Put(const File& file);

private:
    std::vector<File> m_files;
};
