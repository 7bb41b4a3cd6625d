/*
 * Keeps a run's first failure for the JSON report: ReportFailure prints it and passes it on,
 * KeepFailure fills the single static slot only while it is empty, and FirstFailure points into
 * that slot.
 */
#include "CommandFailure.h"

#include <cstdio>
#include <optional>

namespace {

// One command runs per process: its failure is the process's.
std::optional<CommandFailure>& Kept()
{
    static std::optional<CommandFailure> failure;
    return failure;
}

} // namespace

void ReportFailure(const std::string& message, const std::string& path, const std::string& reason)
{
    std::fprintf(stderr, "lodpatch: %s\n", message.c_str());
    KeepFailure({message, path, reason});
}

void KeepFailure(const CommandFailure& failure)
{
    if (!Kept())
        Kept() = failure;
}

const CommandFailure* FirstFailure()
{
    return Kept() ? &*Kept() : nullptr;
}
