#pragma once

#include <string>

// A power cut at the k-th file-system call of the engine and the platform
// (CFileCalls), counting from 1, or just after the last one: every byte and
// every name under `root` not yet made durable is lost. A file's bytes are
// durable from the sync of that file on; a name made, renamed or removed in a
// folder from the sync of that folder on. The disk under `root` is then
// rewritten as the cut leaves it and the process ends (POSIX, in a forked
// run: nothing after the cut may touch the disk). A file whose name survives
// and whose bytes never reached the disk is empty, as a journalling file
// system leaves one written without a sync.
class CPowerCut {
public:
    // `failed`: an earlier call that fails (the cut then comes while that
    // failure is undone).
    CPowerCut(const std::string& root, int k, int failed = 0);
    ~CPowerCut();
    CPowerCut(const CPowerCut&) = delete;
    CPowerCut& operator=(const CPowerCut&) = delete;

    // The run came to its end before call k: the cut comes now, and the
    // process ends with `status`.
    [[noreturn]] void CutAtTheEnd(int status);

    // The exit status of a run the cut ended before its end.
    static constexpr int kCut = 98;
};
