#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ISystem;

// The list of a backup's files, kept in the backup folder. It is written last,
// so a backup whose manifest is there is complete; restore takes only the
// files it names, and each only when it still is what the manifest recorded.
//
// A text file. Version 1, written by 'lodpatch apply --backup': the line
// "lodpatch backup 1", then one line per file: its SHA-256 (64 hex digits), a
// space, its size in bytes, a space, and its path relative to the backup
// folder with '/' between folders. Version 2, the originals an installation
// keeps, which it does not read through to hash: the line "lodpatch backup 3",
// then per file five fields and the path, each field "-" where unknown: the
// SHA-256, the size, the write time (whole seconds since 1970 in UTC, as
// FileStamp gives it), and the archive in the data folder as the installation
// left it, its size and write time joined by ':'. Version 2 is version 3 with
// the times counted from 2174 (the C++ library's file clock, which wrote it);
// it is read into version 3's times.
class CBackupManifest {
public:
    static constexpr char kFileName[] = "lodpatch-backup.txt";

    struct Stamp {
        std::uint64_t size = 0;
        std::int64_t writeTime = 0;
        bool localTimes = false; // read from a volume that keeps local times (FAT)
        bool operator==(const Stamp& other) const;
        bool operator!=(const Stamp& other) const { return !(*this == other); }
    };

    struct File {
        std::string name;
        std::uint64_t size = 0;
        std::string sha256; // empty where the write time stands for it
        std::optional<std::int64_t> writeTime;
        std::optional<Stamp> installed; // the archive as the installation left it
    };

    // False, with the reason in error ("is missing", "is damaged at line 3"),
    // when the file is missing, not a regular file, or not a manifest line
    // for line.
    bool Load(ISystem& system, const std::string& path, std::string& error);
    // Written aside, pushed to the disk and renamed over `path`; as version 1
    // when every file has its SHA-256 and nothing else.
    bool Save(ISystem& system, const std::string& path) const;

    const std::vector<File>& Files() const { return m_files; }
    // Adds a file, or replaces the record of the one of that name.
    void Put(const File& file);
    // The record of the file of that name in any letter case of A to Z (as
    // Windows, and restore, compare names), or nothing.
    const File* Find(const std::string& name) const;
    void Remove(const std::string& name);

    // Whether a manifest's name may name an archive of the data folder, read
    // before anything is opened: a relative path with '/' between folders,
    // ending in ".lod"; no drive, colon (a stream), backslash, control byte or
    // character Windows refuses; no empty, "." or ".." component, none that
    // Windows would trim (a trailing dot or space) and no device name (CON,
    // NUL, COM1 ...); none of the program's own names ($$$..., the manifest).
    static bool IsArchiveName(const std::string& name);
    // Every name an archive's, each once in any letter case; else false with
    // the first that is not in `bad`. Restore and the uninstall ask this.
    bool HasOnlyArchiveNames(std::string& bad) const;

private:
    std::vector<File> m_files;
};

// The size and write time of a file (not followed through a link); nothing
// when it is no regular file. Whole seconds, so that Windows and Linux read
// the same time of the same file.
std::optional<CBackupManifest::Stamp> FileStamp(ISystem& system, const std::string& path);

// Whether a write time read now is the one recorded. Times are UTC, which a
// daylight-saving change does not move; but a volume that keeps local times
// (FAT) is read through today's offset, exactly an hour off across such a
// change, and keeps times to two seconds only.
bool SameWriteTime(std::int64_t recorded, std::int64_t now, bool localTimes);
