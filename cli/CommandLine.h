#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// One command's arguments: options that take a value ("--name value" or
// "--name=value", or a short "-o value"), flags, and positional arguments.
// After "--" every argument is positional, one that starts with '-' too.
class CCommandLine {
public:
    CCommandLine(const std::vector<std::string>& args, const std::set<std::string>& options,
                 const std::set<std::string>& flags);

    // Empty when the arguments parsed; else what is wrong with them.
    const std::string& Error() const { return m_error; }
    bool Has(const std::string& flag) const { return m_flags.count(flag) != 0; }
    std::optional<std::string> Value(const std::string& option) const;
    const std::vector<std::string>& Positionals() const { return m_positionals; }
    // For a command that takes one positional argument: empty when the line
    // parsed and holds exactly one; else what is wrong (`whenNone` when none).
    std::string ProblemUnlessOne(const std::string& whenNone) const;

private:
    void Take(const std::vector<std::string>& args, std::size_t& i, const std::set<std::string>& options,
              const std::set<std::string>& flags);

    std::string m_error;
    bool m_optionsEnded = false;
    std::set<std::string> m_flags;
    std::vector<std::pair<std::string, std::string>> m_values;
    std::vector<std::string> m_positionals;
};

// Prints "lodpatch: <problem>" and the usage's synopsis (its lines up to the
// first empty one) on stderr; returns kExitUsage. lodpatch adds where to read more.
int UsageError(const std::string& problem, const char* usage);

// -q, --quiet: only errors and warnings. JSON that was asked for still goes
// to stdout; progress, status lines, summaries and reports do not. The
// commands whose output is what they were run for (info, list) take no -q.
inline const char* const kQuietFlag = "-q";
inline const char* const kQuietLongFlag = "--quiet";
bool IsQuiet(const CCommandLine& line);

// Flushes stdout: a write error there (a full disk, a closed pipe) is reported
// on stderr as "<program>: ...", and turns a success into a failure.
int FlushOutput(const char* program, int status);
