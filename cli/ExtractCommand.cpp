#include "Command.h"
#include "CommandLine.h"

namespace {

constexpr char kUsage[] = "Usage: lodpatch extract ...\n";

int Run(const std::vector<std::string>&)
{
    return kExitFailed;
}

} // namespace

const Command kExtractCommand = {"extract", "(not yet)", kUsage, Run};
