#include <windows.h>

#include "CUninstallEntry.h"

#include "Utf16.h"
#include "Version.h"
#include "WideText.h"

#include <string>

namespace {

constexpr char kDisplayName[] = "Čeština pro Might and Magic VII";
constexpr char kPublisher[] = "NaVU";
constexpr REGSAM kView32 = KEY_WOW64_32KEY;

class CKey {
public:
    ~CKey()
    {
        if (m_key)
            ::RegCloseKey(m_key);
    }
    HKEY* operator&() { return &m_key; }
    operator HKEY() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// A text of the program's, a path in it too, as Windows keeps values: UTF-16.
bool SetText(HKEY key, const char* name, const std::string& value)
{
    const std::wstring wide = WideOfText(value);
    return ::RegSetValueExW(key, WideOfUtf8(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                            static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool SetNumber(HKEY key, const char* name, DWORD value)
{
    return ::RegSetValueExW(key, WideOfUtf8(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                            sizeof value) == ERROR_SUCCESS;
}

std::uint64_t SizeOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!::GetFileAttributesExW(WideOfUtf8(path).c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// A copy created new, never written through whatever had its name. The copy
// running the uninstall is already where it belongs.
bool CopyProgram(const std::string& program, const std::string& copy)
{
    if (::lstrcmpiW(WideOfUtf8(program).c_str(), WideOfUtf8(copy).c_str()) == 0)
        return true;
    ::DeleteFileW(WideOfUtf8(copy).c_str());
    return ::CopyFileW(WideOfUtf8(program).c_str(), WideOfUtf8(copy).c_str(), TRUE) != FALSE;
}

bool WriteEntry(const std::string& folder, const std::string& copy, std::uint64_t bytes)
{
    CKey key;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, WideOfUtf8(CUninstallEntry::kKey).c_str(), 0, nullptr, 0,
                          KEY_SET_VALUE | kView32, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const std::uint64_t kilobytes = (bytes + 1023) / 1024;
    return SetText(key, "DisplayName", kDisplayName) && SetText(key, "DisplayVersion", NAVU_VERSION_TEXT) &&
           SetText(key, "Publisher", kPublisher) && SetText(key, "InstallLocation", folder) &&
           SetText(key, "DisplayIcon", copy + ",0") &&
           SetText(key, "UninstallString", "\"" + copy + "\" " + CUninstallEntry::kSwitch) &&
           SetNumber(key, "EstimatedSize", static_cast<DWORD>(kilobytes > MAXDWORD ? MAXDWORD : kilobytes)) &&
           SetNumber(key, "NoModify", 1) && SetNumber(key, "NoRepair", 1);
}

} // namespace

std::string CUninstallEntry::ProgramPath()
{
    wchar_t program[MAX_PATH] = L"";
    const DWORD length = ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? "" : Utf8OfWide(std::wstring(program, length));
}

bool CUninstallEntry::Register(const std::string& folder, std::uint64_t keptBytes)
{
    const std::string program = ProgramPath();
    const std::string copy = folder + kProgramName;
    if (program.empty() || !CopyProgram(program, copy))
        return false;
    if (WriteEntry(folder, copy, SizeOf(copy) + keptBytes))
        return true;
    Remove();
    if (::lstrcmpiW(WideOfUtf8(program).c_str(), WideOfUtf8(copy).c_str()) != 0)
        ::DeleteFileW(WideOfUtf8(copy).c_str());
    return false;
}

bool CUninstallEntry::Remove()
{
#ifdef _WIN64
    const LONG status = ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, WideOfUtf8(kKey).c_str(), kView32, 0);
#else
    // A 32-bit program's keys are the 32-bit view already; RegDeleteKeyExW is
    // missing from 32-bit Windows XP.
    const LONG status = ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, WideOfUtf8(kKey).c_str());
#endif
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}
