/*
 * Parses one command's arguments in a single pass. The constructor hands each argument to Take,
 * which sorts it into positionals, flags or option values, and may step the index past an option's
 * separate value; parsing stops at the first error. Value and ProblemUnlessOne then read what was
 * gathered. UsageError prints a problem with the usage's synopsis, and FlushOutput turns a stdout
 * write error into a failure status.
 */
#include "CommandLine.h"

#include "DidYouMean.h"
#include "TerminalText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

CCommandLine::CCommandLine(const std::vector<std::string>& args, const std::set<std::string>& options,
                           const std::set<std::string>& flags)
{
    // Stops at the first error, so Error holds only that one and later arguments are never looked
    // at.
    for (std::size_t i = 0; i < args.size() && m_error.empty(); ++i)
        Take(args, i, options, flags);
}

std::string CCommandLine::ProblemUnlessOne(const std::string& whenNone) const
{
    if (!m_error.empty())
        return m_error;
    if (m_positionals.empty())
        return whenNone;
    if (m_positionals.size() > 1)
        return "unexpected argument \"" + m_positionals[1] + "\"";
    return std::string();
}

void CCommandLine::Take(const std::vector<std::string>& args, std::size_t& i, const std::set<std::string>& options,
                        const std::set<std::string>& flags)
{
    const std::string& arg = args[i];
    // An empty argument or a lone "-" is positional, as is anything after "--".
    if (m_optionsEnded || arg.size() < 2 || arg[0] != '-') {
        m_positionals.push_back(arg);
        return;
    }
    if (arg == "--") {
        m_optionsEnded = true;
        return;
    }
    if (flags.count(arg)) {
        m_flags.insert(arg);
        return;
    }
    // For "--output=x.pat" the name is "--output"; with no '=' the position is npos, so substr
    // takes the whole argument.
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    if (flags.count(name)) {
        m_error = name + " takes no value";
    } else if (!options.count(name)) {
        std::vector<std::string> known(options.begin(), options.end());
        known.insert(known.end(), flags.begin(), flags.end());
        known.push_back("--help"); // every command takes it
        m_error = "unknown option \"" + name + "\"" + DidYouMean(name, known);
    } else if (equals != std::string::npos) {
        m_values.emplace_back(name, arg.substr(equals + 1));
    } else if (i + 1 >= args.size()) {
        m_error = name + " needs a value";
    } else {
        // Takes the next argument as the value even when it starts with '-', and moves i past it
        // so the loop does not read it again.
        m_values.emplace_back(name, args[++i]);
    }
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
    const char* synopsisEnd = std::strstr(usage, "\n\n");
    // The synopsis keeps the newline that ends its last line; a usage with no empty line is
    // printed whole.
    const std::string synopsis(usage, synopsisEnd ? synopsisEnd + 1 : usage + std::strlen(usage));
    std::fprintf(stderr, "lodpatch: %s\n%s", TerminalText(problem, {problem}).c_str(), synopsis.c_str());
    return kExitUsage;
}

bool IsQuiet(const CCommandLine& line)
{
    return line.Has(kQuietFlag) || line.Has(kQuietLongFlag);
}

int FlushOutput(const char* program, int status)
{
    // errno is cleared so a stale value is not reported; when the failed flush sets none, the
    // message carries no reason.
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status;
    const int error = errno;
    std::fprintf(stderr, "%s: cannot write the output%s%s\n", program, error ? ": " : "",
                 error ? std::strerror(error) : "");
    // A failure status already set is kept as it is.
    return status == kExitOk ? kExitFailed : status;
}
