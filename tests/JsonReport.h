#pragma once

#include "CommandRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// What lodpatch --json printed, read by a real parser (which also refuses
// text that is not UTF-8): one object and nothing else on stdout. A discarded
// value, with the test failed, when it does not parse.
inline nlohmann::json ParsedReport(const Outcome& outcome)
{
    nlohmann::json report = nlohmann::json::parse(outcome.out, nullptr, false);
    EXPECT_TRUE(report.is_object()) << "not one JSON object:\n" << outcome.out;
    return report;
}
