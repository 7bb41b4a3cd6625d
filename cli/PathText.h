#pragma once

#include <filesystem>
#include <string>

// Inside the program a path is a string of UTF-8 (engine/Utf16.h). On Windows
// std::filesystem converts a narrow string through the C library's locale,
// which holds few letters: a path is built from UTF-16 there, and read back
// as UTF-8.
std::filesystem::path PathOf(const std::string& path);
std::string NarrowPath(const std::filesystem::path& path);

// The path from the root, as the narrow file functions take it; the path
// itself when the current folder cannot be known.
std::string AbsolutePath(const std::string& path);
// The current folder, as the narrow file functions take it; empty when unknown.
std::string CurrentFolder();
