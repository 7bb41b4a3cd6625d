#pragma once

#include <exception>
#include <utility>

// Every entry from the system into the program's code (window, dialog and hook
// procedures, and WinMain) runs through CallGuarded: no exception may unwind
// through the system's frames. One that escapes the body is shown in the box
// "Chyba" and ends the program's message loops (PostQuitMessage(3)), and the
// guard gives back fallback.
//
// A message pump that drops WM_QUIT (the installation's) would keep the program
// running after such an exception: from then on every guarded call posts the
// quit again as it returns, so the loop around the pump's caller ends too. The
// last guard of the thread to return (WinMain's, in the program) lets the
// request go.
template <class Result, class Body>
Result CallGuarded(Result fallback, Body&& body) noexcept;

template <class Body>
void CallGuarded(Body&& body) noexcept;

namespace CallGuardedDetail {

// One guarded call in progress on the thread: counted, and at its end the
// quit is posted again while the program is to end.
class CGuardedCall {
public:
    CGuardedCall() noexcept;
    ~CGuardedCall();
    CGuardedCall(const CGuardedCall&) = delete;
    CGuardedCall& operator=(const CGuardedCall&) = delete;
};

// Shows the box "Chyba" (with what, when it says something) and ends the
// program's message loops.
void ReportEscapedException(const char* what) noexcept;

} // namespace CallGuardedDetail

template <class Result, class Body>
Result CallGuarded(Result fallback, Body&& body) noexcept
{
    CallGuardedDetail::CGuardedCall call;
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& e) {
        CallGuardedDetail::ReportEscapedException(e.what());
    } catch (...) {
        CallGuardedDetail::ReportEscapedException(nullptr);
    }
    return fallback;
}

template <class Body>
void CallGuarded(Body&& body) noexcept
{
    CallGuarded(0, [&body]() {
        std::forward<Body>(body)();
        return 0;
    });
}
