/*
 * Maps Windows drive paths into a Wine prefix. DefaultWinePrefix picks the prefix folder from
 * WINEPREFIX, HOME or the password database. UnixPathInPrefix turns a drive-letter path into one
 * under the prefix's dosdevices folder, converting its Windows-1250 remainder to UTF-8 before
 * handing it to CPosixSystem::FindPath.
 */
#include "WinePrefix.h"

#include "AsciiCase.h"
#include "Cp1250.h"
#include "PosixSystem.h"

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string WithoutTrailingSlashes(std::string path)
{
    // Keeps at least one character, so "/" stays "/", while "/home/u/.wine//" becomes
    // "/home/u/.wine".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

// Where Wine itself looks; home is HOME, else the password database's entry.
std::string DefaultWinePrefix()
{
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix && *prefix)
        return prefix;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* user = ::getpwuid(::getuid());
        // With neither HOME nor a password entry, home is empty and the result is "/.wine".
        home = user ? user->pw_dir : "";
    }
    return std::string(home) + "/.wine";
}

std::optional<std::string> UnixPathInPrefix(const std::string& prefix, const std::string& windowsPath)
{
    if (windowsPath.size() < 2 || !IsDriveLetter(windowsPath[0]) || windowsPath[1] != ':')
        return std::nullopt;
    const std::string drive = WithoutTrailingSlashes(prefix) + "/dosdevices/" + FoldAscii(windowsPath[0]) + ":";
    if (!IsFolder(drive))
        return std::nullopt;
    std::string rest = Cp1250ToUtf8(windowsPath.substr(2));
    std::replace(rest.begin(), rest.end(), '\\', '/');
    const std::size_t firstName = rest.find_first_not_of('/');
    // For "C:\Games\MM7\", rest "/Games/MM7/" becomes "Games/MM7/"; a rest of only slashes becomes
    // empty, leaving the drive folder itself.
    rest.erase(0, firstName == std::string::npos ? rest.size() : firstName);
    return CPosixSystem().FindPath(drive + "/" + rest, drive.size() + 1);
}
