#pragma once

#include <string>

// The engine's texts are Windows-1250 bytes; the terminal speaks UTF-8.
std::string Cp1250ToUtf8(const std::string& text);

// A path as the file system holds its bytes, for the terminal: taken as UTF-8
// where it is valid UTF-8 (what the user typed), else as Windows-1250 (names
// that came from the patch).
std::string PathToUtf8(const std::string& path);
