#pragma once

#include <string>
#include <vector>

// The engine's texts are Windows-1250 bytes; the terminal speaks UTF-8.
std::string Cp1250ToUtf8(const std::string& text);

// A path as the file system holds its bytes, for the terminal: taken as UTF-8
// where it is valid UTF-8 (what the user typed), else as Windows-1250 (names
// that came from the patch).
std::string PathToUtf8(const std::string& path);

// Whether the text is well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool IsUtf8(const std::string& text);

// The first line (from 1) with a character past ASCII when the whole text is
// well-formed UTF-8; 0 when it has none, or is no UTF-8.
std::size_t FirstUtf8Line(const std::string& text);

// The UTF-8 text in Windows-1250; false with problem naming the line and
// column (from 1) of the first character Windows-1250 lacks, shown in UTF-8
// with its code point, or of the first byte that is no UTF-8.
bool Utf8ToCp1250(const std::string& text, std::string& out, std::string& problem);

// An engine text that embeds texts the user gave, such as the game folder in
// "Nelze otevřít LOD soubor \"<path>\".": those parts as PathToUtf8 takes
// them, everything else as Windows-1250.
std::string MessageToUtf8(const std::string& text, const std::vector<std::string>& given);
