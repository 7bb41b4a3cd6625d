/*
 * Runs a shell command in a folder and returns its exit status and captured output.
 */
#include "CommandRun.h"

#include "GameFolder.h"

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

Outcome RunIn(const std::string& folder, const std::string& command)
{
    const std::string out = folder + ".out";
    const std::string err = folder + ".err";
    // Capture files sit beside the folder, not in it, so the command's folder stays unchanged.
    const int raw = std::system(("cd '" + folder + "' && " + command + " >'" + out + "' 2>'" + err + "'").c_str());
    Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadWholeFile(out), ReadWholeFile(err)};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return outcome;
}
