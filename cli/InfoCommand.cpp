#include "Command.h"
#include "CommandLine.h"

namespace {

constexpr char kUsage[] = "Usage: lodpatch info ...\n";

int Run(const std::vector<std::string>&)
{
    return kExitFailed;
}

} // namespace

const Command kInfoCommand = {"info", "(not yet)", kUsage, Run};
