#include "Win32System.h"

#include "FileCalls.h"
#include "FileStream.h"
#include "Utf16.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace {

HKEY RootKey(ISystem::RegRoot)
{
    return HKEY_LOCAL_MACHINE;
}

constexpr char kLockFileName[] = "$$$lock";

// FILETIME counts 100 ns from 1601; the program's times count seconds from 1970.
constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

std::wstring Wide(const std::string& path)
{
    return WideOfUtf8(path);
}

std::int64_t SecondsSince1970(const FILETIME& time)
{
    const std::int64_t ticks =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime);
    // Whole seconds, rounded down as the POSIX side's are.
    return ticks / kTicksPerSecond - kSecondsFrom1601To1970;
}

// FAT keeps local times, which Windows turns into UTC with today's offset: a
// time read across a daylight-saving change moves by an hour.
bool KeepsLocalTimes(const std::wstring& path)
{
    wchar_t root[MAX_PATH + 1];
    wchar_t fileSystem[MAX_PATH + 1];
    return GetVolumePathNameW(path.c_str(), root, MAX_PATH + 1) &&
           GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, fileSystem, MAX_PATH + 1) &&
           std::wstring(fileSystem).compare(0, 3, L"FAT") == 0;
}

class CHandle {
public:
    explicit CHandle(HANDLE handle) : m_handle(handle) {}
    ~CHandle()
    {
        if (IsValid()) {
            CloseHandle(m_handle);
        }
    }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    bool IsValid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// A lock file opened with no sharing and deleted when closed: Windows closes it,
// and so drops the lock and the file, however the process ends.
class CLockFile : public ISystem::Lock {
public:
    explicit CLockFile(HANDLE handle) : m_file(handle) {}

private:
    CHandle m_file;
};

template <typename Function>
Function Kernel32Function(const char* name)
{
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(kernel, name))) : nullptr;
}

// A call the test hook fails fails as a broken disk would.
bool Allowed(const char* call)
{
    if (CFileCalls::Allowed(call))
        return true;
    SetLastError(ERROR_IO_DEVICE);
    return false;
}

} // namespace

// A failed write names the system's reason, as every other failure here does.
CWin32System::CWin32System()
{
    CFileStream::UseSystemText(&CWin32System::ErrorMessage);
}

long CWin32System::OpenKey(RegRoot root, const char* subKey, unsigned options, unsigned access, RegKey& key)
{
    HKEY opened = nullptr;
    const LONG status = RegOpenKeyExW(RootKey(root), Wide(subKey).c_str(), options, access, &opened);
    key = reinterpret_cast<RegKey>(opened);
    return status;
}

// A string value comes as UTF-8, as every name inside the program; any other
// value as its bytes. The whole value is read first: its UTF-8 length is
// known only then.
long CWin32System::QueryValue(RegKey key, const char* valueName, unsigned char* data, std::uint32_t& size)
{
    const std::wstring name = Wide(valueName);
    DWORD type = 0;
    DWORD length = 0;
    LONG status = RegQueryValueExW(reinterpret_cast<HKEY>(key), name.c_str(), nullptr, &type, nullptr, &length);
    std::vector<BYTE> value;
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        value.resize(length + sizeof(wchar_t));
        length = static_cast<DWORD>(value.size());
        status = RegQueryValueExW(reinterpret_cast<HKEY>(key), name.c_str(), nullptr, &type, value.data(), &length);
        if (status == ERROR_SUCCESS)
            break;
    }
    if (status != ERROR_SUCCESS)
        return status;
    value.resize(length);
    std::string bytes(value.begin(), value.end());
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        std::wstring text(length / sizeof(wchar_t), L'\0');
        std::memcpy(text.data(), value.data(), text.size() * sizeof(wchar_t));
        bytes = Utf8OfWide(text);
    }
    const std::uint32_t capacity = size;
    size = static_cast<std::uint32_t>(bytes.size());
    if (data == nullptr)
        return ERROR_SUCCESS;
    if (bytes.size() > capacity)
        return ERROR_MORE_DATA;
    std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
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
std::string CWin32System::ErrorMessage(unsigned long error)
{
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    wchar_t text[512];
    DWORD length = FormatMessageW(flags, nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text,
                                  sizeof text / sizeof *text, nullptr);
    if (length == 0) {
        length = FormatMessageW(flags, nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text,
                                sizeof text / sizeof *text, nullptr);
    }
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.')) {
        --length;
    }
    if (length == 0) {
        return "system error " + std::to_string(error);
    }
    return Utf8OfWide(std::wstring(text, length));
}

// Keeps the reason of the call that just failed.
bool CWin32System::Failed()
{
    m_lastError = ErrorMessage(GetLastError());
    return false;
}

// Windows 95 has no MoveFileEx; there only a copy remains, and the temporary
// file stays complete until the copy has succeeded.
bool CWin32System::MoveOver(const std::string& from, const std::string& to)
{
    if (!Allowed("rename"))
        return Failed();
    if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED)
        return Failed();
    if (!CopyFileW(Wide(from).c_str(), Wide(to).c_str(), FALSE))
        return Failed();
    DeleteFileW(Wide(from).c_str());
    return true;
}

// CreateHardLinkW came with Windows 2000: looked up, so that the program still
// loads where it is missing and falls back to a copy.
bool CWin32System::LinkFile(const std::string& existing, const std::string& link)
{
    using CreateHardLinkFn = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, LPSECURITY_ATTRIBUTES);
    const auto createHardLink = Kernel32Function<CreateHardLinkFn>("CreateHardLinkW");
    if (!Allowed("link"))
        return Failed();
    if (createHardLink != nullptr && createHardLink(Wide(link).c_str(), Wide(existing).c_str(), nullptr) != FALSE) {
        return true;
    }
    if (createHardLink == nullptr) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    }
    return Failed();
}

// Windows finds files whatever the letter case.
std::string CWin32System::FindPath(const std::string& path, std::size_t)
{
    return path;
}

bool CWin32System::ListFolder(const std::string& folder, std::vector<std::string>& names)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = Allowed("list") ? FindFirstFileW(Wide(folder + "*").c_str(), &found) : INVALID_HANDLE_VALUE;
    if (search == INVALID_HANDLE_VALUE)
        return Failed();
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(Utf8OfWide(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

// The program runs elevated, and a download store's game folder may be
// writable by anyone: a junction planted there would carry an archive's
// replacement into any folder.
bool CWin32System::PassesLink(const std::string& folder, const std::string& relative)
{
    // The folder itself first: the path up to its closing separator.
    const std::string path = folder + relative;
    for (std::size_t sep = path.find_first_of("\\/", folder.size() - 1); sep != std::string::npos;
         sep = path.find_first_of("\\/", sep + 1)) {
        const std::string component = path.substr(0, sep);
        const DWORD attributes =
            Allowed("lstat") ? GetFileAttributesW(Wide(component).c_str()) : INVALID_FILE_ATTRIBUTES;
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return true;
    }
    return false;
}

ISystem::Entry CWin32System::Examine(const std::string& path)
{
    const std::wstring wide = Wide(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    Entry entry;
    if (!Allowed("lstat") || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        Failed();
        entry.kind =
            error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? EntryKind::Missing : EntryKind::Other;
        return entry;
    }
    entry.kind = data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT ? EntryKind::Link
                 : data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY   ? EntryKind::Folder
                 : data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE      ? EntryKind::Other
                                                                      : EntryKind::File;
    entry.size = static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    entry.writeTime = SecondsSince1970(data.ftLastWriteTime);
    entry.localTimes = KeepsLocalTimes(wide);
    return entry;
}

bool CWin32System::MakeFolder(const std::string& path)
{
    if (!Allowed("mkdir") ||
        (!CreateDirectoryW(Wide(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS))
        return Failed();
    return Examine(path).kind == EntryKind::Folder;
}

// DeleteFile removes a symbolic link itself; a junction or a folder is refused.
bool CWin32System::RemoveFile(const std::string& path)
{
    return (Allowed("remove") && DeleteFileW(Wide(path).c_str())) || Failed();
}

// Wine's RemoveDirectory refuses a path that ends in a separator.
bool CWin32System::RemoveFolder(const std::string& path)
{
    std::wstring folder = Wide(path);
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return (Allowed("rmdir") && RemoveDirectoryW(folder.c_str())) || Failed();
}

void CWin32System::Pause(unsigned milliseconds)
{
    Sleep(milliseconds);
}

// MoveFileEx replaces a file only when it is not read-only and no one holds it
// open: not even a handle that shares delete lets it be superseded. Opening
// it with no sharing asks Windows (and Wine, among its processes) exactly
// that, without reading a byte.
ISystem::FileState CWin32System::ProbeFile(const std::string& path)
{
    const DWORD attributes = Allowed("stat") ? GetFileAttributesW(Wide(path).c_str()) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        Failed();
        return FileState::Missing;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return FileState::NotAFile;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        m_lastError = "the file is read-only";
        return FileState::Locked;
    }
    CHandle file(CreateFileW(Wide(path).c_str(), DELETE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.IsValid()) {
        Failed();
        return FileState::Locked;
    }
    return GetFileType(file.Get()) == FILE_TYPE_DISK ? FileState::Replaceable : FileState::NotAFile;
}

// GetDiskFreeSpaceExW came with Windows 95 OSR2; without it the volume's size
// is unknown and nothing is refused for space.
std::uint64_t CWin32System::FreeSpace(const std::string& folder)
{
    using GetDiskFreeSpaceExFn = BOOL(WINAPI*)(LPCWSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    const auto getDiskFreeSpaceEx = Kernel32Function<GetDiskFreeSpaceExFn>("GetDiskFreeSpaceExW");
    ULARGE_INTEGER available;
    if (getDiskFreeSpaceEx == nullptr || !Allowed("statvfs") ||
        !getDiskFreeSpaceEx(Wide(folder).c_str(), &available, nullptr, nullptr)) {
        return UINT64_MAX;
    }
    return available.QuadPart;
}

// The link itself is opened, never what a planted reparse point names: closing
// the lock deletes only our own file.
ISystem::LockState CWin32System::LockFolder(const std::string& folder, std::unique_ptr<Lock>& lock)
{
    const std::wstring path = Wide(folder + kLockFileName);
    const DWORD flags = FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT;
    const HANDLE file =
        Allowed("lock") ? CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS, flags, nullptr)
                        : INVALID_HANDLE_VALUE;
    if (file != INVALID_HANDLE_VALUE) {
        lock = std::make_unique<CLockFile>(file);
        return LockState::Locked;
    }
    const DWORD error = GetLastError();
    m_lastError = ErrorMessage(error);
    // A file being deleted by its closing holder refuses access for a moment.
    if (error == ERROR_SHARING_VIOLATION ||
        (error == ERROR_ACCESS_DENIED && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)) {
        return LockState::Busy;
    }
    return LockState::NotWritable;
}
