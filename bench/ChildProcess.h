#pragma once

#include <string>
#include <vector>

struct ChildOutcome {
    bool exited = false; // false: it could not be started or was killed
    int exitCode = -1;
    double peakRssMiB = 0; // the program's own high-water mark, from wait4
    double cpuSeconds = 0; // user and system
};

// Runs a program (found on PATH when the name has no slash) through the
// launcher, with its standard output and error sent to `logPath`, and waits.
ChildOutcome RunChild(const std::vector<std::string>& args, const std::string& logPath);
