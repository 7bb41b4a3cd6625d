#pragma once

#include <string>
#include <vector>

// A Windows-1250 text from a file or the engine, for the terminal: UTF-8, with
// control bytes shown as \xNN so that an untrusted name cannot steer the
// terminal. The given texts (paths the user typed) in it keep their bytes.
std::string TerminalText(const std::string& text, const std::vector<std::string>& given = {});
