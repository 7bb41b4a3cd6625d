#include "Command.h"
#include "CommandLine.h"
#include "Version.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const Command* const kCommands[] = {&kApplyCommand,   &kRestoreCommand, &kInfoCommand, &kListCommand,
                                    &kExtractCommand, &kPackCommand,    &kDiffCommand};

constexpr char kHead[] =
    "Usage: lodpatch COMMAND [ARGS...]\n"
    "\n"
    "Installs the Czech translation of Might and Magic VII from its patch file,\n"
    "and inspects and builds such patches.\n"
    "\n"
    "Commands:\n";

void PrintHelp(std::FILE* out)
{
    std::fputs(kHead, out);
    for (const Command* command : kCommands)
        std::fprintf(out, "  %-9s %s\n", command->name, command->summary);
    std::fputs("\nOptions:\n"
               "  -h, --help  this help; 'lodpatch COMMAND --help' tells more of each\n"
               "  --version   the version and copyright\n"
               "\nExit status: 0 done, 1 failed, 2 usage error.\n",
               out);
}

// GNU form: name and version, then the copyright and licence line.
void PrintVersion()
{
    std::puts("lodpatch (NaVU Installer) " NAVU_VERSION_TEXT "\n" NAVU_COPYRIGHT_TEXT);
}

bool AsksForHelp(const std::vector<std::string>& args)
{
    for (const std::string& arg : args)
        if (arg == "-h" || arg == "--help")
            return true;
    return false;
}

// A patch or archive too large for memory ends the command with a message,
// not an abort; the files are as each command's own failure leaves them.
int RunCommand(const Command& command, const std::vector<std::string>& args)
{
    try {
        return command.run(args);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "lodpatch: out of memory; %s stopped\n", command.name);
        return kExitFailed;
    }
}

} // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8); // the terminal texts are UTF-8, as on Linux
#endif
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "-h" || args[0] == "--help" || args[0] == "help") {
        PrintHelp(args.empty() ? stderr : stdout);
        return args.empty() ? kExitUsage : kExitOk;
    }
    if (args[0] == "--version") {
        PrintVersion();
        return kExitOk;
    }
    for (const Command* command : kCommands) {
        if (args[0] != command->name)
            continue;
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (AsksForHelp(rest)) {
            std::fputs(command->usage, stdout);
            return kExitOk;
        }
        return RunCommand(*command, rest);
    }
    std::fprintf(stderr, "lodpatch: unknown command \"%s\"\n\n", args[0].c_str());
    PrintHelp(stderr);
    return kExitUsage;
}
