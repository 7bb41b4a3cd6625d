#include "Interruption.h"

#include <csignal>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constexpr int kInterrupt = 2;  // SIGINT
constexpr int kTerminate = 15; // SIGTERM

volatile std::sig_atomic_t g_signal = 0;

#ifdef _WIN32
// Runs on a thread of its own. Windows ends the process when the handler of a
// close event returns: it waits here while the main thread puts things back.
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    g_signal = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? kInterrupt : kTerminate;
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(INFINITE);
    return TRUE;
}
#else
void OnSignal(int number)
{
    g_signal = number;
}

// Closing the terminal (SIGHUP) asks to stop as Ctrl-C does.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction g_previous[kSignalCount];
#endif

} // namespace

CInterruption::CInterruption()
{
    g_signal = 0;
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART; // a write goes on; the work looks at the flag after it
    sigemptyset(&action.sa_mask);
    sigset_t handled;
    sigemptyset(&handled);
    for (int i = 0; i < kSignalCount; ++i) {
        sigaction(kSignals[i], &action, &g_previous[i]);
        sigaddset(&handled, kSignals[i]);
    }
    // A parent may have blocked them; one that is already pending arrives now.
    sigprocmask(SIG_UNBLOCK, &handled, nullptr);
    // A closed pipe on stdout (lodpatch apply | head) and a file size limit
    // would kill the process in the middle of a write: ignored, the write
    // fails and is handled like any other. They stay ignored to the end of
    // the process, whose last flush of the output must fail the same way.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

CInterruption::~CInterruption()
{
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
#else
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
#endif
}

bool CInterruption::Requested()
{
    return g_signal != 0;
}

int CInterruption::ExitStatus()
{
#ifdef _WIN32
    return 128 + (g_signal == kInterrupt ? kInterrupt : kTerminate);
#else
    return 128 + g_signal;
#endif
}
