#pragma once

#include <functional>
#include <map>
#include <string>

// While it lives, counts the file-system calls of the engine and the platform
// (CFileCalls) and fails the k-th (counting from 1), as a failing disk would.
// Just before that call, `beforeCall` may look at the disk: what a process
// killed there would leave behind. Or, with kill (POSIX), the process ends
// there at once, as kill -9 would end it.
class CCallFault {
public:
    enum class Mode { Fail, Kill };
    // `also`: a second call that fails too (a fault while the first one's
    // failure is undone).
    explicit CCallFault(int k, Mode mode = Mode::Fail, std::function<void()> beforeCall = {}, int also = 0);
    ~CCallFault();
    CCallFault(const CCallFault&) = delete;
    CCallFault& operator=(const CCallFault&) = delete;

    // The calls so far; fewer than k once the run is over: call k never came.
    int Calls() const;

    // The exit status of a process that the fault killed.
    static constexpr int kKilled = 97;
};

// The files of a folder and their bytes, read with the standard library (no
// call of ours), leaving out `$$$lock`, which a dead process's system removes.
using FolderBytes = std::map<std::string, std::string>;
FolderBytes ReadFolder(const std::string& folder);
// Makes the folder hold exactly these files.
void WriteFolder(const std::string& folder, const FolderBytes& files);
