#include "CSystemDll.h"

#include "PreloadedDlls.h"

#include <cstring>
#include <string>

namespace {

// The flags of SetDefaultDllDirectories and LoadLibraryEx that KB2533623
// brought to Vista and 7; Windows 8 has them.
constexpr DWORD kSearchSystem32 = 0x00000800; // LOAD_LIBRARY_SEARCH_SYSTEM32

using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);

SetDefaultDllDirectoriesFunction SetDefaultDllDirectoriesOfSystem()
{
#ifdef NAVU_TEST_DLL_SEARCH_SWITCH
    // Test builds only: the Windows without the function, on any Windows. The
    // program the player gets has no such switch.
    if (::GetEnvironmentVariableW(L"NAVU_TEST_NO_SET_DEFAULT_DLL_DIRECTORIES", nullptr, 0) != 0) {
        return nullptr;
    }
#endif
    const HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
    return kernel ? reinterpret_cast<SetDefaultDllDirectoriesFunction>(
                        reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDefaultDllDirectories")))
                  : nullptr;
}

// The system folder with a backslash at its end; empty when it has no path.
std::wstring SystemFolderW()
{
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return std::wstring();
    }
    return std::wstring(folder, length) + L'\\';
}

// The full path of a file of the system folder; empty when it has none.
std::wstring SystemPath(LPCSTR name)
{
    const std::wstring folder = SystemFolderW();
    return folder.empty() ? folder : folder + std::wstring(name, name + std::strlen(name)); // ASCII names
}

// Each DLL of the list, loaded by its full path with its own dependencies from
// the system folder, and kept for the process's life: a later load by name
// then finds it loaded and looks nowhere. One that this Windows lacks is
// skipped.
void PreloadSystemDlls()
{
    const std::wstring folder = SystemFolderW();
    if (folder.empty()) {
        return;
    }
    for (const wchar_t* name : kPreloadedDlls) {
        ::LoadLibraryExW((folder + name).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
}

} // namespace

void CSystemDll::RestrictDllSearch()
{
    const SetDefaultDllDirectoriesFunction setDefault = SetDefaultDllDirectoriesOfSystem();
    if (setDefault && setDefault(kSearchSystem32)) {
        return;
    }
    // The current folder leaves the search; the program's own folder, which
    // nothing can take out of it here, is searched only for DLLs not loaded yet.
    ::SetDllDirectoryW(L"");
    PreloadSystemDlls();
}

const CSystemDll& CSystemDll::ComCtl32()
{
    static const CSystemDll* const dll = new CSystemDll("comctl32.dll");
    return *dll;
}

const CSystemDll& CSystemDll::MsVfw32()
{
    static const CSystemDll* const dll = new CSystemDll("msvfw32.dll");
    return *dll;
}

// The DLL's own dependencies must come from the system folder too: where the
// loader knows LOAD_LIBRARY_SEARCH_SYSTEM32 it searches that folder alone,
// elsewhere the altered search path starts in the DLL's folder, not in the
// program's.
CSystemDll::CSystemDll(LPCSTR lpszName) : m_hModule(nullptr)
{
    const std::wstring path = SystemPath(lpszName);
    if (!path.empty()) {
        const DWORD flags = SetDefaultDllDirectoriesOfSystem() ? kSearchSystem32 : LOAD_WITH_ALTERED_SEARCH_PATH;
        m_hModule = ::LoadLibraryExW(path.c_str(), nullptr, flags);
    }
}

CSystemDll::~CSystemDll()
{
    if (m_hModule) {
        ::FreeLibrary(m_hModule);
    }
}
