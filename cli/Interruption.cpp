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

struct sigaction g_previous[2];
constexpr int kSignals[2] = {SIGINT, SIGTERM};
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
    for (int i = 0; i < 2; ++i) {
        sigaction(kSignals[i], &action, &g_previous[i]);
        sigaddset(&handled, kSignals[i]);
    }
    // A parent may have blocked them; one that is already pending arrives now.
    sigprocmask(SIG_UNBLOCK, &handled, nullptr);
#endif
}

CInterruption::~CInterruption()
{
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
#else
    for (int i = 0; i < 2; ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
#endif
}

bool CInterruption::Requested()
{
    return g_signal != 0;
}

int CInterruption::ExitStatus()
{
    return 128 + (g_signal == kInterrupt ? kInterrupt : kTerminate);
}
