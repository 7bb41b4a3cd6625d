#pragma once

#include <string>
#include <vector>

// One lodpatch command: its name, what it does in a line, its usage text, and
// its entry point, which gets the arguments after the command's name and
// returns the exit status.
struct Command {
    const char* name;
    const char* summary;
    const char* usage;
    int (*run)(const std::vector<std::string>& args);
};

extern const Command kApplyCommand;
extern const Command kRestoreCommand;
extern const Command kInfoCommand;
extern const Command kListCommand;
extern const Command kExtractCommand;
extern const Command kDiffCommand;
extern const Command kPackCommand;
extern const Command kBuildCommand;
