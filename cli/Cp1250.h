#pragma once

#include <string>

// The engine's texts are Windows-1250 bytes; the terminal speaks UTF-8.
std::string Cp1250ToUtf8(const std::string& text);
