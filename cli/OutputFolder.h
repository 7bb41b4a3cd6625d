#pragma once

#include <string>

// As cp, sort -o and git archive -o, a command makes no folder for the file
// it writes: a mistyped path stops before anything is read, with what to do
// instead. False, the failure reported, when the folder of output is missing.
bool OutputFolderExists(const std::string& output);
