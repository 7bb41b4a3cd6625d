#include "CommandLine.h"

#include <cstdio>

CCommandLine::CCommandLine(const std::vector<std::string>& args, const std::set<std::string>& options,
                           const std::set<std::string>& flags)
{
    for (std::size_t i = 0; i < args.size() && m_error.empty(); ++i)
        if (!Take(args, i, options, flags))
            m_error = "unexpected argument \"" + args[i] + "\"";
}

bool CCommandLine::Take(const std::vector<std::string>& args, std::size_t& i, const std::set<std::string>& options,
                        const std::set<std::string>& flags)
{
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-' || arg == "--") {
        m_positionals.push_back(arg);
        return true;
    }
    if (flags.count(arg)) {
        m_flags.insert(arg);
        return true;
    }
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    if (!options.count(name))
        return false;
    if (equals != std::string::npos) {
        m_values.emplace_back(name, arg.substr(equals + 1));
        return true;
    }
    if (i + 1 >= args.size()) {
        m_error = name + " needs a value";
        return true;
    }
    m_values.emplace_back(name, args[++i]);
    return true;
}

std::optional<std::string> CCommandLine::Value(const std::string& option) const
{
    std::optional<std::string> value; // the last one given wins
    for (const auto& [name, given] : m_values)
        if (name == option)
            value = given;
    return value;
}

int UsageError(const std::string& problem, const char* usage)
{
    std::fprintf(stderr, "lodpatch: %s\n\n%s", problem.c_str(), usage);
    return kExitUsage;
}
