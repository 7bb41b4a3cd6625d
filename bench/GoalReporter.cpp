/*
 * Adds the project's goals after the library's console table. ReportRuns keeps one time and the
 * highest peak-RSS counter per benchmark function. PrintGoals, called after the last run, looks
 * rows up through Find and prints one met-or-missed line per goal: apply against each copy,
 * overall peak memory, and the name-count scaling.
 */
#include "GoalReporter.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <unistd.h>

namespace {

constexpr char kPeakRssCounter[] = "peak_rss_MiB";
constexpr double kApplyOverCopyGoal = 1.10;
constexpr double kPeakRssGoalMiB = 64;
// Fixed costs and cache sizes bend a linear ratio a little; a quadratic one
// would be the factor again.
constexpr double kLinearSlack = 1.25;

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

// Colours only on a terminal: a given reporter does not follow --benchmark_color.
CGoalReporter::CGoalReporter(Rows rows)
    : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular), m_rows(std::move(rows))
{
}

// A row's time is its median where repetitions give one, else its single run;
// its peak memory is the highest any run saw.
// Each group of rows is a run of its own; the machine is described once.
bool CGoalReporter::ReportContext(const Context& context)
{
    // Later groups would otherwise repeat the machine description above their own table.
    if (m_contextShown)
        return true;
    m_contextShown = true;
    return ConsoleReporter::ReportContext(context);
}

void CGoalReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred)
            continue;
        // Keyed by function name, so every repetition and aggregate of one benchmark folds into
        // one entry.
        Measured& measured = m_measured[run.run_name.function_name];
        const bool isIteration = run.run_type == Run::RT_Iteration;
        const bool isMedian = !isIteration && run.aggregate_name == "median";
        // A median always wins; an iteration's time stands only until a median arrives, whatever
        // order the runs come in.
        if (isMedian || (isIteration && !measured.fromMedian))
            measured.realMs = run.GetAdjustedRealTime();
        measured.fromMedian = measured.fromMedian || isMedian;

        const auto peak = run.counters.find(kPeakRssCounter);
        // Only iterations and the max aggregate feed the peak, since a mean of peaks could
        // understate the high-water mark.
        if (peak != run.counters.end() && (isIteration || run.aggregate_name == "max"))
            measured.peakRssMiB = std::max(measured.peakRssMiB, peak->second.value);
    }
}

const CGoalReporter::Measured* CGoalReporter::Find(const std::string& name) const
{
    const auto found = m_measured.find(name);
    // A zero time would make a ratio divide by zero, so such a row counts as missing and its goals
    // are skipped.
    return found == m_measured.end() || found->second.realMs <= 0 ? nullptr : &found->second;
}

void CGoalReporter::PrintGoal(const std::string& what, const std::string& value, const std::string& goal, bool met)
{
    char line[256];
    std::snprintf(line, sizeof line, "  %-56s %24s   goal %-14s %s\n", what.c_str(), value.c_str(), goal.c_str(),
                  met ? "met" : "MISSED");
    GetOutputStream() << line;
}

void CGoalReporter::PrintGoals()
{
    GetOutputStream() << "\nGoals (medians of the repetitions):\n";

    double peakRssMiB = 0;
    for (const Comparison& comparison : m_rows.comparisons) {
        const Measured* apply = Find(comparison.apply);
        if (apply == nullptr)
            continue;
        peakRssMiB = std::max(peakRssMiB, apply->peakRssMiB);
        for (const std::string& copy : comparison.copies) {
            const Measured* copied = Find(copy);
            if (copied == nullptr)
                continue;
            // For example 1,100 ms against 1,000 ms gives 1.10, which just meets the goal.
            const double ratio = apply->realMs / copied->realMs;
            const std::string times = Format(" (%.0f", apply->realMs) + Format(" / %.0f ms)", copied->realMs);
            // Only the copy name's last path segment is shown; a name without a slash stays whole,
            // as npos + 1 is zero.
            PrintGoal(comparison.apply + " / " + copy.substr(copy.find_last_of('/') + 1),
                      Format("%.2fx", ratio) + times, Format("<= %.2fx", kApplyOverCopyGoal),
                      ratio <= kApplyOverCopyGoal);
        }
    }
    if (peakRssMiB > 0)
        PrintGoal("apply peak RSS, the highest of all shapes", Format("%.1f MiB", peakRssMiB),
                  Format("< %.0f MiB", kPeakRssGoalMiB), peakRssMiB < kPeakRssGoalMiB);

    const Measured* few = Find(m_rows.fewNames);
    const Measured* many = Find(m_rows.manyNames);
    if (few != nullptr && many != nullptr) {
        const double ratio = many->realMs / few->realMs;
        const double linear = m_rows.namesFactor;
        PrintGoal(m_rows.manyNames + " / " + m_rows.fewNames, Format("%.2fx", ratio),
                  Format("~%.0fx", linear) + Format(", not %.0fx", linear * linear), ratio <= linear * kLinearSlack);
    }
}
