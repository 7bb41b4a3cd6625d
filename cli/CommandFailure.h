#pragma once

#include <string>

// Why a command failed, as its JSON report names it.
struct CommandFailure {
    std::string message; // the line shown after "lodpatch: ", in UTF-8
    std::string path;    // the file concerned; empty when none
    std::string reason;  // the system's reason, in English; empty when none is known
};

// Shows "lodpatch: <message>" on stderr and keeps the failure for the report.
// A run keeps its first failure: what follows it (a rollback, "nothing
// written") is its consequence.
void ReportFailure(const std::string& message, const std::string& path = {}, const std::string& reason = {});
// Keeps a failure that was already shown (by the status sink).
void KeepFailure(const CommandFailure& failure);
// The run's first failure; null when none was reported.
const CommandFailure* FirstFailure();
