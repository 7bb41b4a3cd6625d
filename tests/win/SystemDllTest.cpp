#include <windows.h>

#include <commctrl.h>

#include "CSystemDll.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A system DLL comes from the system folder, by its full path; a missing DLL
// or function is null, not a crash.
TEST(SystemDllTest, LoadsFromTheSystemFolderOnly)
{
    const CSystemDll& dll = CSystemDll::ComCtl32();
    ASSERT_NE(nullptr, dll.m_hModule);
    char loaded[MAX_PATH] = {};
    char folder[MAX_PATH] = {};
    ASSERT_NE(0u, ::GetModuleFileNameA(dll.m_hModule, loaded, MAX_PATH));
    ASSERT_NE(0u, ::GetSystemDirectoryA(folder, MAX_PATH));
    EXPECT_EQ(0, ::lstrcmpiA(loaded, (std::string(folder) + "\\comctl32.dll").c_str())) << loaded;
    EXPECT_NE(nullptr, AFX_SYSTEM_PROC(ComCtl32, InitCommonControlsEx));
    EXPECT_EQ(nullptr, dll.GetProc<FARPROC>("NoSuchFunction"));

    const CSystemDll missing("no-such-library.dll");
    EXPECT_EQ(nullptr, missing.m_hModule);
    EXPECT_EQ(nullptr, missing.GetProc<FARPROC>("InitCommonControlsEx"));
}

} // namespace
