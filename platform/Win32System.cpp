#include "Win32System.h"

#include <windows.h>

namespace {

HKEY RootKey(ISystem::RegRoot)
{
    return HKEY_LOCAL_MACHINE;
}

} // namespace

long CWin32System::OpenKey(RegRoot root, const char* subKey, unsigned options, unsigned access, RegKey& key)
{
    HKEY opened = nullptr;
    const LONG status = RegOpenKeyExA(RootKey(root), subKey, options, access, &opened);
    key = reinterpret_cast<RegKey>(opened);
    return status;
}

long CWin32System::QueryValue(RegKey key, const char* valueName, unsigned char* data, std::uint32_t& size)
{
    DWORD length = size;
    const LONG status = RegQueryValueExA(reinterpret_cast<HKEY>(key), valueName, nullptr, nullptr, data, &length);
    size = length;
    return status;
}

void CWin32System::CloseKey(RegKey key)
{
    RegCloseKey(reinterpret_cast<HKEY>(key));
}

// A 32-bit program sees the 32-bit programs' keys by itself; a 64-bit one
// reaches them with KEY_WOW64_32KEY.
bool CWin32System::HasOther32BitView()
{
    return sizeof(void*) == 8;
}

// MoveFileEx replaces in one step and returns once the move is on the disk.
// Windows 95 has no MoveFileEx; there only a copy remains, and the temporary
// file stays complete until the copy has succeeded.
bool CWin32System::MoveOver(const std::string& from, const std::string& to)
{
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED)
        return false;
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE))
        return false;
    DeleteFileA(from.c_str());
    return true;
}

// CreateHardLinkA came with Windows 2000: looked up, so that the program still
// loads where it is missing and falls back to a copy.
bool CWin32System::LinkFile(const std::string& existing, const std::string& link)
{
    using CreateHardLinkFn = BOOL(WINAPI*)(LPCSTR, LPCSTR, LPSECURITY_ATTRIBUTES);
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    const auto createHardLink =
        kernel ? reinterpret_cast<CreateHardLinkFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "CreateHardLinkA")))
               : nullptr;
    return createHardLink != nullptr && createHardLink(link.c_str(), existing.c_str(), nullptr) != FALSE;
}

// Windows finds files whatever the letter case.
std::string CWin32System::FindPath(const std::string& path, std::size_t)
{
    return path;
}

void CWin32System::Pause(unsigned milliseconds)
{
    Sleep(milliseconds);
}
