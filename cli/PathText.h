#pragma once

#include <filesystem>
#include <string>

// A path as the narrow file functions (fopen, the engine) take it. On Windows
// std::filesystem reads narrow names in the ANSI code page but gives them back
// as UTF-8; this gives them back in the ANSI code page too.
std::string NarrowPath(const std::filesystem::path& path);

// The path from the root, as the narrow file functions take it; the path
// itself when the current folder cannot be known.
std::string AbsolutePath(const std::string& path);
// The current folder, as the narrow file functions take it; empty when unknown.
std::string CurrentFolder();
