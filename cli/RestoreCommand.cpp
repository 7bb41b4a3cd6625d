#include "Command.h"
#include "CommandLine.h"

namespace {

constexpr char kUsage[] = "Usage: lodpatch restore ...\n";

int Run(const std::vector<std::string>&)
{
    return kExitFailed;
}

} // namespace

const Command kRestoreCommand = {"restore", "(not yet)", kUsage, Run};
