#pragma once

#include <string>

// The program's texts are Windows-1250 bytes, whatever the system's code page;
// the names of folders and files put into them are UTF-8, as the program keeps
// paths. Here, and only here, they become what Windows shows: a valid UTF-8
// sequence of two or more bytes is a name's letter, every other byte a
// Windows-1250 one (no Czech text of the program holds such a sequence).
std::wstring WideOfText(const std::string& text);
// Back from what Windows shows: each letter Windows-1250 holds as its byte,
// every other one as UTF-8. WideOfText gives the same letters again.
std::string TextOfWide(const std::wstring& wide);
// The same text for the narrow calls, in the system's code page: each letter
// that code page lacks as Windows' nearest fit.
std::string AnsiOfText(const std::string& text);
