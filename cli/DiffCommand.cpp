#include "Command.h"
#include "CommandLine.h"

namespace {

constexpr char kUsage[] = "Usage: lodpatch diff ...\n";

int Run(const std::vector<std::string>&)
{
    return kExitFailed;
}

} // namespace

const Command kDiffCommand = {"diff", "(not yet)", kUsage, Run};
