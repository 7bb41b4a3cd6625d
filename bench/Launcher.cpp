// bench_launch LOG PROGRAM [ARG...]
//
// Runs PROGRAM with its output in LOG and reports on descriptor 3 how it ended:
// "exited code maxrss_KiB user_us system_us". A process forked straight from the
// benchmark starts with the benchmark's pages counted in its ru_maxrss; forked
// from this small, freshly started one, the figure is the program's own.
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kReport = 3;
constexpr int kExecFailed = 127;

[[noreturn]] void BecomeProgram(const char* logPath, char** argv)
{
    const int in = ::open("/dev/null", O_RDONLY);
    const int log = ::open(logPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || log < 0 || ::dup2(in, 0) < 0 || ::dup2(log, 1) < 0 || ::dup2(log, 2) < 0)
        ::_exit(kExecFailed);
    ::close(kReport);
    ::execvp(argv[0], argv);
    ::_exit(kExecFailed);
}

long Microseconds(const timeval& time)
{
    return time.tv_sec * 1000000L + time.tv_usec;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const pid_t pid = ::fork();
    if (pid < 0)
        return 1;
    if (pid == 0)
        BecomeProgram(argv[1], argv + 2);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return 1;
    ::dprintf(kReport, "%d %d %ld %ld %ld\n", WIFEXITED(status) ? 1 : 0, WIFEXITED(status) ? WEXITSTATUS(status) : -1,
              usage.ru_maxrss, Microseconds(usage.ru_utime), Microseconds(usage.ru_stime));
    return 0;
}
