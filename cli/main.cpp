#include "Command.h"
#include "CommandLine.h"
#include "ConsoleOutput.h"
#include "DidYouMean.h"
#include "TerminalText.h"
#include "Utf16.h"
#include "Version.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const Command* const kCommands[] = {&kApplyCommand,   &kRestoreCommand, &kInfoCommand, &kListCommand,
                                    &kExtractCommand, &kPackCommand,    &kDiffCommand, &kBuildCommand};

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
    std::fputs(
        "\nOptions:\n"
        "  -h, --help  this help; 'lodpatch COMMAND --help' or 'lodpatch help COMMAND'\n"
        "              tells more of each\n"
        "  --version   the version and copyright\n"
        "\nAfter '--' every argument is a name, even one that starts with '-'.\n\n"
        "Exit status: 0 done, 1 failed, 2 usage error.\n",
        out);
}

// GNU form: name and version, then the copyright and licence line.
void PrintVersion()
{
    std::puts("lodpatch (NaVU Installer) " NAVU_VERSION_TEXT "\n" NAVU_COPYRIGHT_TEXT);
}

bool AsksForHelp(const std::vector<std::string>& args)
{
    for (const std::string& arg : args) {
        if (arg == "--")
            return false; // a file named "--help" follows
        if (arg == "-h" || arg == "--help")
            return true;
    }
    return false;
}

const Command* FindCommand(const std::string& name)
{
    for (const Command* command : kCommands)
        if (name == command->name)
            return command;
    return nullptr;
}

// One line of what was not understood, the nearest name when one is near, and
// where to read more: no help text buries the typo.
int UnknownName(const std::string& name)
{
    std::vector<std::string> known;
    const bool isOption = name.size() > 1 && name[0] == '-';
    if (isOption) {
        known = {"--help", "--version"};
    } else {
        for (const Command* command : kCommands)
            known.push_back(command->name);
        known.push_back("help");
    }
    std::fprintf(stderr, "lodpatch: unknown %s \"%s\"%s\nTry 'lodpatch --help' for more information.\n",
                 isOption ? "option" : "command", TerminalText(name, {name}).c_str(),
                 DidYouMean(name, known).c_str());
    return kExitUsage;
}

// "help" alone is --help; "help COMMAND" is "COMMAND --help".
int Help(const std::vector<std::string>& args)
{
    if (args.size() == 1 || (args.size() == 2 && (args[1] == "help" || args[1] == "-h" || args[1] == "--help"))) {
        PrintHelp(stdout);
        return kExitOk;
    }
    if (args.size() > 2) {
        std::fputs("lodpatch: help takes one COMMAND\nTry 'lodpatch --help' for more information.\n", stderr);
        return kExitUsage;
    }
    const Command* command = FindCommand(args[1]);
    if (!command)
        return UnknownName(args[1]);
    std::fputs(command->usage, stdout);
    return kExitOk;
}

// A patch or archive too large for memory ends the command with a message,
// not an abort; the files are as each command's own failure leaves them.
int RunCommand(const Command& command, const std::vector<std::string>& args)
{
    try {
        const int status = command.run(args);
        if (status == kExitUsage)
            std::fprintf(stderr, "Try 'lodpatch %s --help' for more information.\n", command.name);
        return status;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "lodpatch: out of memory; %s stopped\n", command.name);
        return kExitFailed;
    }
}

int Run(const std::vector<std::string>& args)
{
    if (args.empty() || args[0] == "-h" || args[0] == "--help") {
        PrintHelp(args.empty() ? stderr : stdout);
        return args.empty() ? kExitUsage : kExitOk;
    }
    if (args[0] == "help")
        return Help(args);
    if (args[0] == "--version") {
        PrintVersion();
        return kExitOk;
    }
    const Command* command = FindCommand(args[0]);
    if (!command)
        return UnknownName(args[0]);
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (AsksForHelp(rest)) {
        std::fputs(command->usage, stdout);
        return kExitOk;
    }
    return RunCommand(*command, rest);
}

// The arguments as the program keeps names, UTF-8. On Windows they are read
// as UTF-16: the narrow argv holds them in the ANSI code page, which cannot
// hold every folder name.
std::vector<std::string> Arguments(int argc, char** argv)
{
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(CommandLineToArgvW(GetCommandLineW(), &count),
                                                             &LocalFree);
    std::vector<std::string> args;
    for (int i = 1; wide && i < count; ++i)
        args.push_back(Utf8OfWide(wide.get()[i]));
    return args;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    const CConsoleOutput console;
    return FlushOutput("lodpatch", Run(Arguments(argc, argv)));
}
