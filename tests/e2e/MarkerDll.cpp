// A stand-in for a system DLL, as an attacker would drop it beside the
// installer: tests/e2e/planted-dlls.sh builds one per name, with a module
// definition (make-marker-def.py) that forwards every export to the real DLL
// copied beside it under another name, so that whatever loads it goes on
// working. Loaded, it leaves the mark NAME.dll.mark beside itself.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        char path[MAX_PATH + 8];
        const DWORD length = ::GetModuleFileNameA(instance, path, MAX_PATH);
        if (length > 0 && length < MAX_PATH) {
            ::lstrcpyA(path + length, ".mark");
            const HANDLE mark = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            if (mark != INVALID_HANDLE_VALUE) {
                ::CloseHandle(mark);
            }
        }
    }
    return TRUE;
}
