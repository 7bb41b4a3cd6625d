#pragma once

#include <windows.h>

// A DLL of the system folder, loaded by its full path. The program runs with
// administrator rights from wherever the player unpacked it, often a
// downloads folder: a DLL loaded by its bare name is looked for beside the
// program first, where anyone may have dropped one. comctl32 and msvfw32 are
// no KnownDLLs, so the program does not import them: it loads them here.
class CSystemDll {
public:
    // WinMain's first step, before anything can load a DLL: leaves the
    // program's folder and the current folder out of every later search by
    // name (Windows 8, or Vista and 7 with KB2533623); elsewhere leaves out
    // the current folder (XP SP1 on) and loads every DLL of PreloadedDlls.h
    // from the system folder, before any window, COM call or delay-loaded
    // import can load one by its name.
    static void RestrictDllSearch();

    // The two loaded on first use and kept for the process's life: windows
    // of comctl32's classes and DrawDib handles may outlive any object of ours.
    static const CSystemDll& ComCtl32();
    static const CSystemDll& MsVfw32();

    explicit CSystemDll(LPCSTR lpszName); // a file name, such as "comctl32.dll"
    ~CSystemDll();
    CSystemDll(const CSystemDll&) = delete;
    CSystemDll& operator=(const CSystemDll&) = delete;

    // The exported function NAME, typed as Function; null when the DLL or
    // the function is missing.
    template <typename Function>
    Function GetProc(LPCSTR lpszName) const
    {
        return m_hModule ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(m_hModule, lpszName)))
                         : nullptr;
    }

    HMODULE m_hModule;
};

// A function of comctl32 or msvfw32, typed as the header declares it (the
// declaration is only read, never linked): AFX_SYSTEM_PROC(ComCtl32,
// InitCommonControlsEx); null when missing.
#define AFX_SYSTEM_PROC(dll, name) (CSystemDll::dll().GetProc<decltype(&::name)>(#name))
