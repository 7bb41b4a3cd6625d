#include "Command.h"
#include "CommandLine.h"

namespace {

constexpr char kUsage[] = "Usage: lodpatch list ...\n";

int Run(const std::vector<std::string>&)
{
    return kExitFailed;
}

} // namespace

const Command kListCommand = {"list", "(not yet)", kUsage, Run};
