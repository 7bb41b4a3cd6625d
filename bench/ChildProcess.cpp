/*
 * Runs a program through the launcher executable and turns the one-line report the launcher writes
 * on descriptor 3 into a ChildOutcome. The child side of a close-on-exec pipe becomes that
 * descriptor before exec. The parent reads the pipe to its end, waits, and parses the report. Any
 * failing step yields a default outcome, which reads as not exited with code -1.
 */
#include "ChildProcess.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kReport = 3; // where the launcher writes how the program ended
constexpr int kExecFailed = 127;

// Between fork and exec only system calls: the argument vector is built before.
[[noreturn]] void BecomeLauncher(char* const* argv, int reportFd)
{
    // dup2 clears close-on-exec on descriptor 3 alone, so the launcher keeps the report channel
    // while both original pipe ends close at exec.
    if (::dup2(reportFd, kReport) < 0)
        ::_exit(kExecFailed);
    ::execv(argv[0], argv);
    ::_exit(kExecFailed);
}

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

ChildOutcome ParseReport(const std::string& report)
{
    ChildOutcome outcome;
    int exited = 0;
    long maxRssKiB = 0;
    long userUs = 0;
    long systemUs = 0;
    // All five fields must parse; a truncated or empty report, as when the launcher died, gives
    // the default outcome.
    if (std::sscanf(report.c_str(), "%d %d %ld %ld %ld", &exited, &outcome.exitCode, &maxRssKiB, &userUs,
                    &systemUs) != 5)
        return {};
    outcome.exited = exited != 0;
    outcome.peakRssMiB = static_cast<double>(maxRssKiB) / 1024.0;
    outcome.cpuSeconds = static_cast<double>(userUs + systemUs) / 1e6;
    return outcome;
}

} // namespace

ChildOutcome RunChild(const std::vector<std::string>& args, const std::string& logPath)
{
    std::vector<std::string> launch{BENCH_LAUNCH_EXE, logPath};
    launch.insert(launch.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (const std::string& arg : launch)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0)
        BecomeLauncher(argv.data(), report[1]);
    ::close(report[1]);
    // The write end was closed just above, so this read ends once the launcher exits.
    const std::string text = pid > 0 ? ReadAll(report[0]) : std::string();
    ::close(report[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return ParseReport(text);
}
