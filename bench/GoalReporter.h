#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// The usual console table, over one or more runs of the library, followed by
// the project's performance goals as read off it: each goal is a ratio of two
// rows or a counter of one.
class CGoalReporter : public benchmark::ConsoleReporter {
public:
    struct Comparison {
        std::string apply;               // the tool rewriting an archive
        std::vector<std::string> copies; // durable copies of the same archive
    };
    struct Rows {
        std::vector<Comparison> comparisons;
        std::string fewNames;
        std::string manyNames;
        double namesFactor = 4; // manyNames has this many times the names of fewNames
    };

    explicit CGoalReporter(Rows rows);

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    // After the last run.
    void PrintGoals();

private:
    struct Measured {
        double realMs = 0;
        double peakRssMiB = 0;
        bool fromMedian = false;
    };

    const Measured* Find(const std::string& name) const;
    void PrintGoal(const std::string& what, const std::string& value, const std::string& goal, bool met);

    Rows m_rows;
    bool m_contextShown = false;
    std::map<std::string, Measured> m_measured;
};
