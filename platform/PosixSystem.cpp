#include "PosixSystem.h"

#include "AsciiCase.h"
#include "FileCalls.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif
#include <thread>
#include <unistd.h>

namespace {

constexpr long kFileNotFound = 2; // ERROR_FILE_NOT_FOUND
#ifdef __linux__
constexpr long kMsdosMagic = 0x4d44; // MSDOS_SUPER_MAGIC: vfat, msdos
#endif

bool Exists(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

// The entry of `folder` whose name equals `name` ignoring ASCII case.
std::string FindInFolder(const std::string& folder, const std::string& name)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!dir)
        return {};
    while (const dirent* item = ::readdir(dir.get()))
        if (EqualsAsciiNoCase(item->d_name, name))
            return item->d_name;
    return {};
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// flock on the folder itself: no file of ours in the game's folder, and the
// kernel drops the lock with the last descriptor, however the process ends.
class CFolderLock : public ISystem::Lock {
public:
    explicit CFolderLock(int fd) : m_fd(fd) {}
    ~CFolderLock() override { ::close(m_fd); }
    CFolderLock(const CFolderLock&) = delete;
    CFolderLock& operator=(const CFolderLock&) = delete;

private:
    int m_fd;
};

} // namespace

long CPosixSystem::OpenKey(RegRoot, const char*, unsigned, unsigned, RegKey&)
{
    return kFileNotFound;
}

long CPosixSystem::QueryValue(RegKey, const char*, unsigned char*, std::uint32_t&)
{
    return kFileNotFound;
}

void CPosixSystem::CloseKey(RegKey) {}

// The C library's text: English, as the programs never set a locale.
void CPosixSystem::NoteError()
{
    m_lastError = std::strerror(errno);
}

bool CPosixSystem::MoveOver(const std::string& from, const std::string& to)
{
    if (!CFileCalls::Allowed("rename") || ::rename(from.c_str(), to.c_str()) != 0) {
        NoteError();
        return false;
    }
    // The rename is durable only once the folder that records it is on the
    // disk; the rename is done either way, and a failed sync shows at the
    // next sync of that folder, the journal's commit.
    SyncFolder(FolderOf(to));
    return true;
}

bool CPosixSystem::SyncFolder(const std::string& folder)
{
    const int fd = CFileCalls::Allowed("syncdir") ? ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (fd < 0) {
        NoteError();
        return false;
    }
    // EINVAL: a file system that cannot sync a folder at all (some network and
    // FUSE ones); nothing more can be done there, and refusing would refuse
    // every installation on it.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    if (!synced)
        NoteError();
    ::close(fd);
    if (synced)
        CFileCalls::FolderSynced(folder);
    return synced;
}

bool CPosixSystem::LinkFile(const std::string& existing, const std::string& link)
{
    if (CFileCalls::Allowed("link") && ::link(existing.c_str(), link.c_str()) == 0)
        return true;
    NoteError();
    return false;
}

std::string CPosixSystem::FindPath(const std::string& path, std::size_t fixedLength)
{
    if (Exists(path) || fixedLength > path.size())
        return path;
    std::string found = path.substr(0, fixedLength);
    std::size_t begin = fixedLength;
    while (begin < path.size()) {
        const std::size_t slash = path.find('/', begin);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        const std::string name = path.substr(begin, end - begin);
        if (!name.empty() && !Exists(found + name)) {
            const std::string match = FindInFolder(found, name);
            if (match.empty())
                return path;
            found += match;
        } else {
            found += name;
        }
        if (slash != std::string::npos)
            found += '/';
        begin = end + 1;
    }
    return found;
}

ISystem::Entry CPosixSystem::Examine(const std::string& path)
{
    struct stat info;
    Entry entry;
    if (!CFileCalls::Allowed("lstat") || ::lstat(path.c_str(), &info) != 0) {
        NoteError();
        entry.kind = errno == ENOENT || errno == ENOTDIR ? EntryKind::Missing : EntryKind::Other;
        return entry;
    }
    entry.kind = S_ISLNK(info.st_mode)   ? EntryKind::Link
                 : S_ISDIR(info.st_mode) ? EntryKind::Folder
                 : S_ISREG(info.st_mode) ? EntryKind::File
                                         : EntryKind::Other;
    entry.size = static_cast<std::uint64_t>(info.st_size);
    entry.writeTime = static_cast<std::int64_t>(info.st_mtime);
#ifdef __linux__
    struct statfs volume;
    entry.localTimes = ::statfs(path.c_str(), &volume) == 0 && volume.f_type == kMsdosMagic;
#endif
    return entry;
}

bool CPosixSystem::MakeFolder(const std::string& path)
{
    if (!CFileCalls::Allowed("mkdir") || (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)) {
        NoteError();
        return false;
    }
    return Examine(path).kind == EntryKind::Folder;
}

bool CPosixSystem::RemoveFile(const std::string& path)
{
    if (CFileCalls::Allowed("remove") && ::unlink(path.c_str()) == 0)
        return true;
    NoteError();
    return false;
}

bool CPosixSystem::RemoveFolder(const std::string& path)
{
    if (CFileCalls::Allowed("rmdir") && ::rmdir(path.c_str()) == 0)
        return true;
    NoteError();
    return false;
}

// A file that is there can always be renamed over here: a running game keeps
// reading the old one, and the file's own mode does not matter.
ISystem::FileState CPosixSystem::ProbeFile(const std::string& path)
{
    struct stat info;
    if (!CFileCalls::Allowed("stat") || ::stat(path.c_str(), &info) != 0) {
        NoteError();
        return FileState::Missing;
    }
    return S_ISREG(info.st_mode) ? FileState::Replaceable : FileState::NotAFile;
}

std::uint64_t CPosixSystem::FreeSpace(const std::string& folder)
{
    struct statvfs info;
    if (!CFileCalls::Allowed("statvfs") || ::statvfs(folder.c_str(), &info) != 0)
        return UINT64_MAX;
    // The blocks kept for the superuser are free to it.
    const std::uint64_t blocks = ::geteuid() == 0 ? info.f_bfree : info.f_bavail;
    return blocks * info.f_frsize;
}

ISystem::LockState CPosixSystem::LockFolder(const std::string& folder, std::unique_ptr<Lock>& lock)
{
    const int fd = CFileCalls::Allowed("lock") ? ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (fd < 0) {
        NoteError();
        return LockState::NotWritable;
    }
    // A file system without flock (some network and FUSE ones) cannot hold
    // the lock: the run goes on as it did before there was one.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return LockState::Busy;
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        NoteError();
        ::close(fd);
        return LockState::NotWritable;
    }
    lock = std::make_unique<CFolderLock>(fd);
    return LockState::Locked;
}

bool CPosixSystem::ListFolder(const std::string& folder, std::vector<std::string>& names)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(CFileCalls::Allowed("list") ? ::opendir(folder.c_str()) : nullptr,
                                            ::closedir);
    if (!dir) {
        NoteError();
        return false;
    }
    while (const dirent* item = ::readdir(dir.get()))
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
            names.push_back(item->d_name);
    return true;
}

bool CPosixSystem::PassesLink(const std::string& folder, const std::string& relative)
{
    for (std::size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
        struct stat info;
        const std::string component = folder + relative.substr(0, slash);
        if (!CFileCalls::Allowed("lstat") || ::lstat(component.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return true;
    }
    return false;
}

void CPosixSystem::Pause(unsigned milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
