#pragma once

#include <optional>
#include <string>

// Paths are built in buffers of this many characters, the terminating NUL
// included (Windows' MAX_PATH).
inline constexpr std::size_t kMaxPath = 260;

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The path as the platform spells it: in the POSIX build a backslash (from the
// registry's game directory or a patch's archive name) separates too.
std::string NativePath(std::string path);

// The game's data folder: the game directory, "data" and a separator.
std::string DataFolderOf(const std::string& gameDir);

// True when an archive name from the patch stays inside the data folder: no
// drive or stream, no leading separator, no parent component.
bool IsSafeArchiveName(const std::string& name);

// folder + name when it fits a path buffer, else nothing.
std::optional<std::string> JoinPath(const std::string& folder, const std::string& name);
