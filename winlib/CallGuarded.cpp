#include <windows.h>

#include "CallGuarded.h"
#include "TextBox.h"

#include <string>

namespace {

constexpr int kEscapedExceptionExitCode = 3;

thread_local int t_guardedCalls = 0;
thread_local bool t_quitRequested = false;

} // namespace

namespace CallGuardedDetail {

CGuardedCall::CGuardedCall() noexcept
{
    ++t_guardedCalls;
}

CGuardedCall::~CGuardedCall()
{
    if (!t_quitRequested) {
        --t_guardedCalls;
        return;
    }
    ::PostQuitMessage(kEscapedExceptionExitCode); // a pump may have taken the first one
    if (--t_guardedCalls == 0) {
        t_quitRequested = false; // nothing of ours is left running on the thread
    }
}

void ReportEscapedException(const char* what) noexcept
{
    try {
        std::string text = "Vnitřní chyba programu";
        if (what && *what) {
            text += ":\n";
            text += what;
        }
        TextBox(nullptr, text.c_str(), "Chyba", MB_OK | MB_ICONERROR | MB_TASKMODAL);
    } catch (...) {
        // Out of memory for the text: end without it.
    }
    t_quitRequested = true;
    ::PostQuitMessage(kEscapedExceptionExitCode);
}

} // namespace CallGuardedDetail
