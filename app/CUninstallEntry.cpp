/*
 * Registers the translation's installer in Programs and Features and takes it out again. Register
 * copies the running program into its own folder under the programs' folder, then writes an
 * uninstall key in the 32-bit registry view naming that copy, the game's folder and the size; if
 * any value fails, the key and the new copy are taken back. GameDir reads the game's folder back
 * from that key for the uninstall, and RemoveProgram then deletes the copy and its folder, leaving
 * to the next restart whatever a running copy keeps in use.
 */
#include <windows.h>

#include <shlobj.h>

#include "CUninstallEntry.h"

#include "Originals.h"
#include "Utf16.h"
#include "Version.h"
#include "WideText.h"

#include <cwctype>
#include <string>

namespace {

constexpr char kDisplayName[] = "Čeština pro Might and Magic VII";
constexpr char kPublisher[] = "NaVU";
// Every open, create and delete of the key goes through the 32-bit view, so 32-bit and 64-bit
// builds find the same entry.
constexpr REGSAM kView32 = KEY_WOW64_32KEY;

// Owns one registry key handle and closes it when it goes out of scope; operator& hands the empty
// slot to the create or open call.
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

bool SetText(HKEY key, const wchar_t* name, const std::wstring& value)
{
    // The size counts the terminator: "abc" is (3 + 1) * 2 = 8 bytes.
    return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool SetNumber(HKEY key, const wchar_t* name, DWORD value)
{
    return ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

std::uint64_t SizeOf(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // A junction or link standing where the folder should be counts as no folder, so the copy is
    // never written through it.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A copy created new, never written through whatever had its name; one left
// by an earlier installation is replaced. The copy running the uninstall is
// already where it belongs.
bool CopyProgram(const std::wstring& program, const std::wstring& folder, const std::wstring& copy)
{
    if (::lstrcmpiW(program.c_str(), copy.c_str()) == 0)
        return true;
    ::CreateDirectoryW(folder.c_str(), nullptr);
    // CreateDirectoryW also fails when the folder exists already, so its result is ignored and
    // this check decides.
    if (!IsFolder(folder))
        return false;
    ::DeleteFileW(copy.c_str());
    // With failIfExists TRUE the copy must be a new file; if the old copy could not be deleted,
    // the copy fails.
    return ::CopyFileW(program.c_str(), copy.c_str(), TRUE) != FALSE;
}

bool WriteEntry(const std::wstring& gameDir, const std::wstring& folder, const std::wstring& copy,
                std::uint64_t bytes)
{
    CKey key;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, CUninstallEntry::kKey, 0, nullptr, 0, KEY_SET_VALUE | kView32, nullptr,
                          &key, nullptr) != ERROR_SUCCESS)
        return false;
    // Rounds up: 1 byte makes 1 kilobyte, 1024 makes 1, 1025 makes 2.
    const std::uint64_t kilobytes = (bytes + 1023) / 1024;
    // Stops at the first value that cannot be written, leaving the key half filled; Register then
    // removes it.
    return SetText(key, L"DisplayName", WideOfText(kDisplayName)) &&
           SetText(key, L"DisplayVersion", WideOfText(NAVU_VERSION_TEXT)) &&
           SetText(key, L"Publisher", WideOfText(kPublisher)) && SetText(key, L"InstallLocation", folder) &&
           SetText(key, CUninstallEntry::kGameFolderValue, gameDir) && SetText(key, L"DisplayIcon", copy + L",0") &&
           SetText(key, L"UninstallString", L"\"" + copy + L"\" " + WideOfText(CUninstallEntry::kSwitch)) &&
           SetNumber(key, L"EstimatedSize", static_cast<DWORD>(kilobytes > MAXDWORD ? MAXDWORD : kilobytes)) &&
           SetNumber(key, L"NoModify", 1) && SetNumber(key, L"NoRepair", 1);
}

// A drive's folder (C:\...) or a share's (\\server\share\...).
bool IsAbsoluteFolder(const std::wstring& path)
{
    // "C:\Games" passes as a drive's folder and "\\server\share" as a share's; "\\\x", "C:Games"
    // and any path with an embedded NUL fail.
    const bool drive = path.size() >= 3 && iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
    const bool share = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\';
    return (drive || share) && path.find(L'\0') == std::wstring::npos;
}

} // namespace

std::wstring CUninstallEntry::ProgramPath()
{
    wchar_t program[MAX_PATH] = L"";
    const DWORD length = ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    // A length of MAX_PATH means the path was cut short, so it counts as no path.
    return length == 0 || length >= MAX_PATH ? L"" : std::wstring(program, length);
}

std::wstring CUninstallEntry::CopyFolder()
{
    wchar_t programFiles[MAX_PATH] = L"";
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programFiles)) ||
        !IsAbsoluteFolder(programFiles))
        return L"";
    std::wstring folder = programFiles;
    // IsAbsoluteFolder has made sure the path has at least three characters, so back() is safe to
    // read.
    if (folder.back() != L'\\')
        folder += L'\\';
    return folder + kFolderName + L'\\';
}

bool CUninstallEntry::Register(const std::string& gameDir, std::uint64_t keptBytes)
{
    const std::wstring program = ProgramPath();
    const std::wstring folder = CopyFolder();
    const std::wstring copy = folder + kProgramName;
    if (program.empty() || folder.empty() || !CopyProgram(program, folder, copy))
        return false;
    // The size shown is the copy's own plus the bytes of the originals kept, as the caller passes
    // them.
    if (WriteEntry(WideOfUtf8(gameDir), folder, copy, SizeOf(copy) + keptBytes)) {
        // The copy that versions before this one left in the game's folder.
        ::DeleteFileW((WideOfUtf8(COriginals::ProgramFolderOf(gameDir)) + kProgramName).c_str());
        return true;
    }
    Remove();
    // Running as the copy itself, it keeps the file and its folder.
    if (::lstrcmpiW(program.c_str(), copy.c_str()) != 0) {
        ::DeleteFileW(copy.c_str());
        ::RemoveDirectoryW(folder.c_str()); // only when empty
    }
    return false;
}

bool CUninstallEntry::Remove()
{
#ifdef _WIN64
    const LONG status = ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKey, kView32, 0);
#else
    // A 32-bit program's keys are the 32-bit view already; RegDeleteKeyExW is
    // missing from 32-bit Windows XP.
    const LONG status = ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKey);
#endif
    // A key that is already gone counts as removed.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

std::string CUninstallEntry::GameDir()
{
    CKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_QUERY_VALUE | kView32, &key) != ERROR_SUCCESS)
        return "";
    wchar_t value[MAX_PATH + 1] = L"";
    DWORD type = 0;
    // One wide character is held back, so a value filling the rest still ends in a zero.
    DWORD bytes = sizeof value - sizeof value[0]; // room for a terminator the value may lack
    if (::RegQueryValueExW(key, kGameFolderValue, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return "";
    std::wstring folder(value, bytes / sizeof value[0]);
    while (!folder.empty() && folder.back() == L'\0')
        folder.pop_back();
    // A folder that is neither a drive's nor a share's is refused before anything is deleted under
    // it.
    if (!IsAbsoluteFolder(folder))
        return "";
    if (folder.back() != L'\\')
        folder += L'\\';
    return Utf8OfWide(folder);
}

void CUninstallEntry::RemoveProgram(const std::string& gameDir)
{
    ::RemoveDirectoryW(WideOfUtf8(COriginals::ProgramFolderOf(gameDir)).c_str()); // only when empty
    const std::wstring folder = CopyFolder();
    if (folder.empty())
        return;
    const std::wstring copy = folder + kProgramName;
    // The delete failed though the file is there: the copy is in use.
    if (!::DeleteFileW(copy.c_str()) && ::GetFileAttributesW(copy.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // Running: a running program's file can be renamed, not deleted.
        wchar_t aside[MAX_PATH] = L"";
        // GetTempFileNameW makes an empty file with a unique name in the same folder; the copy
        // replaces it there, and that name is deleted at the next restart.
        if (::GetTempFileNameW(folder.c_str(), L"del", 0, aside) &&
            ::MoveFileExW(copy.c_str(), aside, MOVEFILE_REPLACE_EXISTING)) {
            ::MoveFileExW(aside, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        } else {
            // The temporary file exists only if its name was made; the copy itself is then left
            // for the restart to delete.
            if (aside[0])
                ::DeleteFileW(aside);
            ::MoveFileExW(copy.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        }
    }
    // CopyFolder always ends the folder with a backslash, dropped here for the directory calls.
    const std::wstring unslashed = folder.substr(0, folder.size() - 1);
    // The folder's removal is left to the restart while a moved-aside copy still sits in it.
    if (!::RemoveDirectoryW(unslashed.c_str()))
        ::MoveFileExW(unslashed.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT); // empty by then, or kept
}
