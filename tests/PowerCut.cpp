/*
 * Simulates a power cut under a test folder. The constructor snapshots each folder's names and
 * each file's bytes below the root as the durable state, then hooks the file-system calls. Every
 * call is counted: the `failed`-th is reported as failing, and the k-th cuts. A sync hook copies a
 * file's current bytes, or a folder's current names, into the durable state. The cut wipes the
 * root, rebuilds it from that state alone and exits without running destructors.
 */
#include "PowerCut.h"

#include "FileCalls.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Entry {
    bool folder = false;
    ino_t inode = 0;
};
using Names = std::map<std::string, Entry>;

// A file's bytes and its write time, which the originals' manifest records.
struct Content {
    std::string bytes;
    timespec written{};
};

// What the disk holds for good: each folder's names (by its path below the
// root) and each file's bytes (by its inode: hard links share them).
struct Durable {
    fs::path root;
    std::map<std::string, Names> folders;
    std::map<ino_t, Content> files;
};

Durable g_durable;
int g_calls = 0;
int g_target = 0;
int g_failed = 0;

std::string BytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The folder's names as they are now, none followed.
Names NamesOf(const fs::path& folder)
{
    Names names;
    std::error_code error;
    for (const fs::directory_entry& item : fs::directory_iterator(folder, error)) {
        struct stat info;
        // Read with lstat, so a symbolic link is neither a folder nor a regular file and is left
        // out: the rebuilt disk holds no links.
        if (::lstat(item.path().c_str(), &info) != 0 || !(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)))
            continue;
        names[item.path().filename().string()] = {S_ISDIR(info.st_mode), info.st_ino};
    }
    return names;
}

// Where `folder` lies below the root, or nothing when it does not.
bool Below(const std::string& folder, std::string& relative)
{
    std::error_code error;
    const fs::path real = fs::weakly_canonical(fs::path(folder), error);
    const fs::path below = real.lexically_relative(g_durable.root);
    // The root itself comes out as ".", the key that TakeAll and Rebuild use for it. A path
    // outside the root starts with "..", and an error from weakly_canonical also declines.
    if (error || below.empty() || *below.begin() == "..")
        return false;
    relative = below.lexically_normal().generic_string();
    return true;
}

void Take(ino_t inode, const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) == 0)
        g_durable.files[inode] = {BytesOf(path), info.st_mtim};
}

void TakeAll(const fs::path& folder, const std::string& relative)
{
    const Names names = NamesOf(folder);
    g_durable.folders[relative] = names;
    for (const auto& [name, entry] : names) {
        if (entry.folder)
            TakeAll(folder / name, relative == "." ? name : relative + "/" + name);
        else
            Take(entry.inode, (folder / name).string());
    }
}

void Synced(int descriptor, const char* folder)
{
    // A folder sync records the names the folder lists now. A sync of anything else records the
    // open file's bytes, read back through its descriptor's /proc entry and filed under its inode.
    if (folder != nullptr) {
        if (std::string relative; Below(folder, relative))
            g_durable.folders[relative] = NamesOf(folder);
        return;
    }
    struct stat info;
    if (::fstat(descriptor, &info) == 0)
        Take(info.st_ino, "/proc/self/fd/" + std::to_string(descriptor));
}

void Rebuild(const fs::path& folder, const std::string& relative)
{
    const auto names = g_durable.folders.find(relative);
    if (names == g_durable.folders.end())
        return; // made, and never synced: empty
    for (const auto& [name, entry] : names->second) {
        const fs::path path = folder / name;
        if (entry.folder) {
            fs::create_directory(path);
            Rebuild(path, relative == "." ? name : relative + "/" + name);
            continue;
        }
        const auto content = g_durable.files.find(entry.inode);
        // The bytes were never synced: the name survives, but the file comes back empty.
        if (content == g_durable.files.end()) {
            std::ofstream(path, std::ios::binary).flush();
            continue;
        }
        std::ofstream(path, std::ios::binary) << content->second.bytes;
        const timespec times[2] = {content->second.written, content->second.written};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
}

[[noreturn]] void Cut(int status)
{
    // The hooks are cleared first, so nothing done after the cut counts as a call or a sync.
    CFileCalls::SetHook(nullptr);
    CFileCalls::SetSyncedHook(nullptr);
    std::error_code error;
    for (const fs::directory_entry& item : fs::directory_iterator(g_durable.root, error))
        fs::remove_all(item.path(), error);
    Rebuild(g_durable.root, ".");
    ::_exit(status);
}

bool CountCall(const char*)
{
    // Counting starts at 1, so a target of 0 never cuts here and only CutAtTheEnd ends the run;
    // likewise failed = 0 never fails a call. With failed = 2 and k = 5, the second call returns
    // false and the fifth cuts.
    if (++g_calls == g_target)
        Cut(CPowerCut::kCut);
    return g_calls != g_failed;
}

} // namespace

CPowerCut::CPowerCut(const std::string& root, int k, int failed)
{
    g_failed = failed;
    g_durable = {};
    g_durable.root = fs::weakly_canonical(fs::path(root));
    // The snapshot is taken before the count is reset and the hooks are installed, so its own
    // reads are not counted.
    TakeAll(g_durable.root, ".");
    g_calls = 0;
    g_target = k;
    CFileCalls::SetHook(CountCall);
    CFileCalls::SetSyncedHook(Synced);
}

CPowerCut::~CPowerCut()
{
    CFileCalls::SetHook(nullptr);
    CFileCalls::SetSyncedHook(nullptr);
}

void CPowerCut::CutAtTheEnd(int status)
{
    Cut(status);
}
