#pragma once

#include <string>

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs a shell command in a folder; stdout and stderr are files, not a terminal.
Outcome RunIn(const std::string& folder, const std::string& command);
