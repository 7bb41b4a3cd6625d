#include "InstallSequence.h"
#include "PosixSystem.h"
#include "TerminalSink.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kUsage[] =
    "Usage: lodpatch apply --game-dir DIR [--patch FILE]\n"
    "\n"
    "Applies a translation patch to the LOD archives in DIR's data folder.\n"
    "\n"
    "  --game-dir DIR   the game's folder (the one that holds \"data\")\n"
    "  --patch FILE     the patch file; RO7ZO.PTC in the current folder by default\n"
    "  -h, --help       this text\n"
    "\n"
    "Exit status: 0 when every archive was patched, 1 on a failure, 2 on a usage error.\n";

constexpr int kExitApplied = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct ApplyOptions {
    std::string gameDir;
    std::string patchPath = "RO7ZO.PTC";
};

int UsageError(const std::string& problem)
{
    std::fprintf(stderr, "lodpatch: %s\n\n%s", problem.c_str(), kUsage);
    return kExitUsage;
}

// Accepts "--name value" and "--name=value".
bool TakeOption(const std::vector<std::string>& args, std::size_t& i, const char* name, std::string& value)
{
    const std::string& arg = args[i];
    const std::size_t length = std::strlen(name);
    if (arg.compare(0, length, name) != 0)
        return false;
    if (arg.size() == length && i + 1 < args.size()) {
        value = args[++i];
        return true;
    }
    if (arg.size() > length && arg[length] == '=') {
        value = arg.substr(length + 1);
        return true;
    }
    return false;
}

int RunApply(const ApplyOptions& options)
{
    CTerminalSink sink(stdout, stderr, isatty(fileno(stderr)) != 0);
    CPosixSystem system;
    CInstallSequence sequence(sink, system);
    sequence.m_strGameDir = options.gameDir;
    if (sequence.m_strGameDir.back() != '/' && sequence.m_strGameDir.back() != '\\')
        sequence.m_strGameDir += '/';
    sequence.m_strPatchPath = options.patchPath;
    return sequence.ApplyPatch(1) ? kExitApplied : kExitFailed;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& arg : args)
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return kExitApplied;
        }
    if (args.empty())
        return UsageError("no command given");
    if (args[0] != "apply")
        return UsageError("unknown command \"" + args[0] + "\"");

    ApplyOptions options;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (!TakeOption(args, i, "--game-dir", options.gameDir) && !TakeOption(args, i, "--patch", options.patchPath))
            return UsageError("unexpected argument \"" + args[i] + "\"");
    }
    if (options.gameDir.empty())
        return UsageError("--game-dir is required");
    if (options.patchPath.empty())
        return UsageError("--patch needs a file");
    return RunApply(options);
}
