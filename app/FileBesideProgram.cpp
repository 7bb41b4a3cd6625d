/*
 * Builds a path in the running program's own folder from GetModuleFileNameW, converted to UTF-8,
 * joined with the given name; a truncated or failed module path gives an empty result.
 */
#include <windows.h>

#include "FileBesideProgram.h"

#include "Utf16.h"

namespace {

std::string Joined(std::string folder, const char* name)
{
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder + name;
}

// Empty when the program's path does not fit a path buffer.
std::string ProgramFolder()
{
    wchar_t program[MAX_PATH] = L"";
    const DWORD length = ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return "";
    const std::string folder = Utf8OfWide(std::wstring(program, length));
    // Keeps everything up to and including the last backslash, e.g. C:\Games\x.exe gives
    // C:\Games\.
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

} // namespace

std::string FileBesideProgram(const char* name)
{
    const std::string folder = ProgramFolder();
    return folder.empty() ? "" : Joined(folder, name);
}
