/*
 * Converts between the program's UTF-8 path strings and std::filesystem paths, going through
 * UTF-16 on Windows, and gives absolute or current-folder paths, falling back to the input or an
 * empty string on failure.
 */
#include "PathText.h"

#include "Utf16.h"

std::filesystem::path PathOf(const std::string& path)
{
#ifdef _WIN32
    return std::filesystem::path(WideOfUtf8(path));
#else
    return std::filesystem::path(path);
#endif
}

std::string NarrowPath(const std::filesystem::path& path)
{
#ifdef _WIN32
    return Utf8OfWide(path.wstring());
#else
    return path.string();
#endif
}

std::string AbsolutePath(const std::string& path)
{
    std::error_code error;
    // The error_code overload reports failure rather than throwing.
    const std::filesystem::path absolute = std::filesystem::absolute(PathOf(path), error);
    return error ? path : NarrowPath(absolute);
}

std::string CurrentFolder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string() : NarrowPath(folder);
}
