/*
 * Counts the file-system calls made through CFileCalls and makes a chosen one fail, or end the
 * process, for fault tests; also snapshots and rewrites folders with the standard library alone.
 * Construction resets the counters and installs CountCall as the hook, and destruction removes it.
 * All state lives in globals, so a second live CCallFault would overwrite the first one's
 * settings.
 */
#include "CallFault.h"

#include "FileCalls.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

int g_calls = 0;
int g_target = 0;
int g_also = 0;
CCallFault::Mode g_mode = CCallFault::Mode::Fail;
std::function<void()> g_beforeCall;

// Returns true to let the call run. With target 3 and also 5, calls 3 and 5 fail; call 5 does so
// without running beforeCall or killing the process.
bool CountCall(const char*)
{
    if (++g_calls == g_also && g_also != 0)
        return false;
    if (g_calls != g_target)
        return true;
    if (g_beforeCall)
        g_beforeCall();
#ifndef _WIN32
    if (g_mode == CCallFault::Mode::Kill)
        ::_exit(CCallFault::kKilled);
#endif
    return false;
}

} // namespace

CCallFault::CCallFault(int k, Mode mode, std::function<void()> beforeCall, int also)
{
    g_also = also;
    g_calls = 0;
    g_target = k;
    g_mode = mode;
    g_beforeCall = std::move(beforeCall);
    CFileCalls::SetHook(CountCall);
}

CCallFault::~CCallFault()
{
    CFileCalls::SetHook(nullptr);
    g_beforeCall = nullptr;
}

int CCallFault::Calls() const
{
    return g_calls;
}

FolderBytes ReadFolder(const std::string& folder)
{
    FolderBytes files;
    std::error_code error;
    for (const fs::directory_entry& item : fs::directory_iterator(folder, error)) {
        const std::string name = item.path().filename().string();
        if (name == "$$$lock" || !item.is_regular_file(error))
            continue;
        std::ifstream in(item.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[name] = bytes.str();
    }
    return files;
}

void WriteFolder(const std::string& folder, const FolderBytes& files)
{
    std::error_code error;
    for (const fs::directory_entry& item : fs::directory_iterator(folder, error))
        if (item.is_regular_file(error) && files.count(item.path().filename().string()) == 0)
            fs::remove(item.path(), error);
    for (const auto& [name, bytes] : files) {
        fs::remove(fs::path(folder) / name, error); // a hard link's other name keeps its bytes
        std::ofstream(fs::path(folder) / name, std::ios::binary) << bytes;
    }
}
