#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The little the engine needs of the operating system. The registry calls keep
// the shape of their Win32 counterparts so that the engine owns the whole
// reading algorithm and a test can give any answer.
class ISystem {
public:
    using RegKey = std::uintptr_t;
    enum class RegRoot { LocalMachine };
    static constexpr long kRegSuccess = 0;
    static constexpr long kRegMoreData = 234;        // ERROR_MORE_DATA
    static constexpr unsigned kKeyRead = 0x20019;    // KEY_READ
    static constexpr unsigned kKeyWow64_32 = 0x0200; // KEY_WOW64_32KEY: the 32-bit programs' view

    virtual long OpenKey(RegRoot root, const char* subKey, unsigned options, unsigned access, RegKey& key) = 0;
    // size: the buffer's capacity in, the value's length out.
    virtual long QueryValue(RegKey key, const char* valueName, unsigned char* data, std::uint32_t& size) = 0;
    virtual void CloseKey(RegKey key) = 0;
    // True where a 32-bit program's keys lie apart from this program's (a
    // 64-bit program on 64-bit Windows): the 32-bit view is then asked too.
    virtual bool HasOther32BitView() = 0;

    // Puts the complete file `from` in place of `to` so that `to` is, at every
    // instant, either its old bytes or the new ones. False leaves `to` as it was.
    virtual bool MoveOver(const std::string& from, const std::string& to) = 0;

    // Pushes the names of `folder` (ending in a separator) to the disk: a file
    // made, linked, renamed or removed there survives a power cut only then.
    // True where the system keeps names durable itself (Windows).
    virtual bool SyncFolder(const std::string& folder) = 0;

    // Makes `link` a second name of the existing file `existing` (a hard
    // link), with no data copied. False where the file system has no hard
    // links (FAT) and on any other failure.
    virtual bool LinkFile(const std::string& existing, const std::string& link) = 0;

    // The path of an existing file that `path` names, matching the components
    // after its first `fixedLength` characters ignoring ASCII case where the
    // file system does not; `path` itself when nothing matches.
    virtual std::string FindPath(const std::string& path, std::size_t fixedLength) = 0;

    virtual void Pause(unsigned milliseconds) = 0;

    // The names of the entries in `folder` (ending in a separator): files,
    // folders and links alike, none followed. False when it cannot be read.
    virtual bool ListFolder(const std::string& folder, std::vector<std::string>& names) = 0;

    // Whether a component of `relative` (a path below `folder`, which ends in
    // a separator) other than the last is a link or, on Windows, a junction or
    // another reparse point, as `folder` itself may be there too (the program
    // runs elevated, and a game folder may be writable by anyone): a path
    // through one may lead out of the folder. True, too, when a component
    // cannot be examined.
    virtual bool PassesLink(const std::string& folder, const std::string& relative) = 0;

    // What a path names, the path itself examined: a link (on Windows any
    // reparse point: a symbolic link, a junction, a mount point) is a Link,
    // never followed. Other, too, when the path cannot be examined.
    enum class EntryKind { Missing, File, Folder, Link, Other };
    struct Entry {
        EntryKind kind = EntryKind::Missing;
        std::uint64_t size = 0;     // of a file
        std::int64_t writeTime = 0; // seconds since 1970 in UTC, as the file system keeps it
        bool localTimes = false;    // the volume keeps local times (FAT), where the system tells
    };
    virtual Entry Examine(const std::string& path) = 0;
    // Makes the folder unless something has its name; true when `path` is then
    // a folder itself, not a link to one.
    virtual bool MakeFolder(const std::string& path) = 0;
    // Removes a file's name, or a link itself, never what a link points at;
    // never a folder.
    virtual bool RemoveFile(const std::string& path) = 0;
    // Removes a folder, only when it is empty.
    virtual bool RemoveFolder(const std::string& path) = 0;

    // What the check before an installation learns of an archive without
    // opening it for reading (a FIFO would block, a device would never end).
    enum class FileState { Replaceable, Missing, NotAFile, Locked };
    // Locked: read-only, or held open by a program (the running game) so that
    // it cannot be replaced.
    virtual FileState ProbeFile(const std::string& path) = 0;

    // Bytes free to this program in the folder's file system; the largest
    // value when the system cannot tell.
    virtual std::uint64_t FreeSpace(const std::string& folder) = 0;

    // One installation at a time per data folder: a lock that the system
    // drops when its holder dies, held until the Lock object is gone.
    class Lock {
    public:
        virtual ~Lock() = default;
    };
    enum class LockState { Locked, Busy, NotWritable };
    virtual LockState LockFolder(const std::string& folder, std::unique_ptr<Lock>& lock) = 0;

    // Why the last call above that failed did, in English (the system's own
    // text); empty where the system does not tell.
    virtual std::string LastErrorText() { return {}; }

    // True once the user has asked the run to stop (Ctrl-C in a terminal);
    // the work checks it between pieces and then undoes what it did.
    virtual bool Interrupted() { return false; }

protected:
    ~ISystem() = default;
};
