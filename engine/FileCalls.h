#pragma once

#include <string>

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

    // Told, once a sync has succeeded, what is now on the disk for good: a
    // file by its descriptor (folder null), or a folder's names (descriptor
    // -1). A test keeps a model of what a power cut would leave.
    using SyncedHook = void (*)(int descriptor, const char* folder);
    static void SetSyncedHook(SyncedHook hook) { s_synced = hook; }
    static void FileSynced(int descriptor)
    {
        if (s_synced)
            s_synced(descriptor, nullptr);
    }
    static void FolderSynced(const std::string& folder)
    {
        if (s_synced)
            s_synced(-1, folder.c_str());
    }

private:
    static inline Hook s_hook = nullptr;
    static inline SyncedHook s_synced = nullptr;
};
