#include <windows.h>

#include "FileBesideProgram.h"

namespace {

std::string Joined(std::string folder, const char* name)
{
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder + name;
}

std::string CurrentDirectory()
{
    char directory[MAX_PATH] = "";
    const DWORD length = ::GetCurrentDirectoryA(MAX_PATH, directory);
    return length > 0 && length < MAX_PATH ? directory : "";
}

// Empty when the program's path does not fit a path buffer.
std::string ProgramFolder()
{
    char program[MAX_PATH] = "";
    const DWORD length = ::GetModuleFileNameA(nullptr, program, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return "";
    std::string folder(program, length);
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

bool IsFile(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

std::string FileBesideProgram(const char* name)
{
    const std::string inCurrent = Joined(CurrentDirectory(), name);
    if (IsFile(inCurrent))
        return inCurrent;
    const std::string folder = ProgramFolder();
    return folder.empty() ? inCurrent : Joined(folder, name);
}
