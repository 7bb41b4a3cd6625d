/*
 * Spells paths for the platform, joins a folder and a name under the Windows path limit, and
 * checks that a patch's archive name cannot leave the data folder.
 */
#include "GamePaths.h"

#include "Texts.h"
#include "Utf16.h"

#include <algorithm>

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// "..", and the forms Windows trims to it ("...", ".. ") all climb out.
bool IsParentComponent(const std::string& name, std::size_t begin, std::size_t end)
{
    const auto first = name.begin() + static_cast<std::ptrdiff_t>(begin);
    const auto last = name.begin() + static_cast<std::ptrdiff_t>(end);
    // A component needs at least two dots and nothing but dots and spaces, so ". ." counts as a
    // parent, while "." and "..a" do not.
    return std::count(first, last, '.') >= 2 && std::all_of(first, last, [](char c) { return c == '.' || c == ' '; });
}

} // namespace

std::string NativePath(std::string path)
{
    if (kPathSeparator == '/')
        std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string DataFolderOf(const std::string& gameDir)
{
    return gameDir + texts::kDataFolder + kPathSeparator;
}

bool IsSafeArchiveName(const std::string& name)
{
    if (!name.empty() && IsSeparator(name.front()))
        return false;
    if (name.find(':') != std::string::npos)
        return false;
    std::size_t begin = 0;
    // The <= makes one pass past the last separator, so the component after it is checked too,
    // even when it is empty.
    while (begin <= name.size()) {
        std::size_t end = begin;
        while (end < name.size() && !IsSeparator(name[end]))
            ++end;
        if (IsParentComponent(name, begin, end))
            return false;
        begin = end + 1;
    }
    return true;
}

std::optional<std::string> JoinPath(const std::string& folder, const std::string& name)
{
    // Windows counts its limit in UTF-16 units, not in the UTF-8 bytes.
    if (Utf16Length(folder + name) >= kMaxPath)
        return std::nullopt;
    return NativePath(folder + name);
}
