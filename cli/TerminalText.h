#pragma once

#include <string>

// A Windows-1250 text from a file, for the terminal: UTF-8, with control bytes
// shown as \xNN so that an untrusted name cannot steer the terminal.
std::string TerminalText(const std::string& text);
