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
class CCommandLine {
public:
    CCommandLine(const std::vector<std::string>& args, const std::set<std::string>& options,
                 const std::set<std::string>& flags);

    // Empty when the arguments parsed; else what is wrong with them.
    const std::string& Error() const { return m_error; }
    bool Has(const std::string& flag) const { return m_flags.count(flag) != 0; }
    std::optional<std::string> Value(const std::string& option) const;
    const std::vector<std::string>& Positionals() const { return m_positionals; }

private:
    bool Take(const std::vector<std::string>& args, std::size_t& i, const std::set<std::string>& options,
              const std::set<std::string>& flags);

    std::string m_error;
    std::set<std::string> m_flags;
    std::vector<std::pair<std::string, std::string>> m_values;
    std::vector<std::string> m_positionals;
};

// Prints "lodpatch: <problem>" and the command's usage on stderr; returns kExitUsage.
int UsageError(const std::string& problem, const char* usage);
