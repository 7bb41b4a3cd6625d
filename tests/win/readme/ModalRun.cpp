/*
 * Runs a dialog's DoModal while a thread timer, set before it and killed after, polls the run
 * through g_run. The first tick that finds the dialog visible hands it to whileOpen once and may
 * then press Esc; a tick past the deadline fails the test and closes the thread's windows.
 */
#include <windows.h>

#include "ModalRun.h"

#include "CDialog.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT kTickMs = 20;
constexpr DWORD kDeadlineMs = 20000;

struct Run {
    CDialog& dialog;
    const std::function<void()>& whileOpen;
    ThenPress then;
    DWORD started;
    bool handed;
};

Run* g_run = nullptr;

BOOL CALLBACK CloseThreadWindow(HWND window, LPARAM)
{
    ::PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

// A thread timer: its WM_TIMER comes only when the queue is empty, that is
// after the dialog loop has shown the dialog.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
{
    if (!g_run || !g_run->dialog.m_hWnd) {
        return;
    }
    HWND dialog = g_run->dialog.m_hWnd;
    // Unsigned subtraction keeps the elapsed time right across a tick-count wrap.
    if (::GetTickCount() - g_run->started > kDeadlineMs) {
        ADD_FAILURE() << "the dialog was still open at the deadline";
        ::EnumThreadWindows(::GetCurrentThreadId(), &CloseThreadWindow, 0);
        ::EndDialog(dialog, IDABORT);
        return;
    }
    if (g_run->handed || !::IsWindowVisible(dialog)) {
        return;
    }
    // Set before whileOpen runs, so a tick dispatched inside it does not hand the dialog over
    // again.
    g_run->handed = true;
    g_run->whileOpen();
    // whileOpen may already have ended the dialog.
    if (g_run->then == ThenPress::Escape && ::IsWindow(dialog)) {
        PressEscape(dialog);
    }
}

} // namespace

void PressEscape(HWND dialog)
{
    HWND focus = ::GetFocus();
    // Esc goes to the focused window only when it is the dialog or inside it.
    HWND target = focus && (focus == dialog || ::IsChild(dialog, focus)) ? focus : dialog;
    ::PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    ::PostMessageA(target, WM_KEYUP, VK_ESCAPE, 0xC0010001);
}

INT_PTR RunModal(CDialog& dialog, const std::function<void()>& whileOpen, ThenPress then)
{
    Run run{dialog, whileOpen, then, ::GetTickCount(), false};
    g_run = &run;
    UINT_PTR timer = ::SetTimer(nullptr, 0, kTickMs, &Tick);
    INT_PTR result = dialog.DoModal();
    ::KillTimer(nullptr, timer);
    g_run = nullptr;
    EXPECT_TRUE(run.handed) << "the dialog was never shown";
    return result;
}
