#pragma once

#include <string>

// Paths and other names from the system live in the program as UTF-8: every
// name Windows can hold fits, whatever the code page, and the POSIX side
// passes them through as they are. On Windows they meet the wide calls here,
// and only here, as UTF-16 (wchar_t is 16 bits there; elsewhere the same code
// units, for the tests).

// A byte that is not part of valid UTF-8 becomes U+FFFD, which names no file.
std::wstring WideOfUtf8(const std::string& text);
// An unpaired surrogate becomes U+FFFD.
std::string Utf8OfWide(const std::wstring& text);
// The number of UTF-16 code units the text takes: what Windows' limits count.
std::size_t Utf16Length(const std::string& text);
