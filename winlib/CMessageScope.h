#pragma once

#include <windows.h>

#include <cstddef>

// The thread's current-message record: the message that the innermost window
// procedure of this thread is processing (window, message, wParam, lParam;
// time and point as the last record left them). CWnd::Default and the hook
// chain's Default pass this message on.
MSG& GetThreadMessageRecord();

// How many temporary objects (CWnd, CDC, GDI and image-list FromHandle) the
// thread holds now: a check that they do not pile up.
std::size_t GetTemporaryObjectCount();

// Marks one message being processed by a window procedure of this thread, for
// the scope's life: publishes it in the current-message record and puts the
// previous record back at the end, so that an outer handler's Default() still
// passes on its own message after a nested SendMessage; and frees the
// temporary objects (FromHandle) made while the message was processed.
class CMessageScope {
public:
    CMessageScope(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    ~CMessageScope();
    CMessageScope(const CMessageScope&) = delete;
    CMessageScope& operator=(const CMessageScope&) = delete;

private:
    MSG m_saved;
    std::size_t m_temporaryMark;
};
