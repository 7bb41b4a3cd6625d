#pragma once

// Every file-system call the engine and the platform make asks Allowed()
// first, so that a test can count them and fail, or end the process at, any
// one of them, as SQLite's I/O-error and crash tests do. Without a hook every
// call goes on.
class CFileCalls {
public:
    // Given the call's name; false makes that call fail.
    using Hook = bool (*)(const char* call);
    static void SetHook(Hook hook) { s_hook = hook; }

    // False when the hook fails the call: errno is then EIO, as after a
    // failed disk.
    static bool Allowed(const char* call);

private:
    static inline Hook s_hook = nullptr;
};
