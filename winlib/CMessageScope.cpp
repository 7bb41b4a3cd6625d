/*
 * Keeps the per-thread current-message record in the thread state. CMessageScope saves that record
 * when a message begins and puts it back at the end, and frees the temporaries made while the
 * message was handled.
 */
#include "CMessageScope.h"

#include "CThreadState.h"

MSG& GetThreadMessageRecord()
{
    if (CThreadState* state = ThreadState()) {
        return state->m_currentMessage;
    }
    // Once the thread state is gone, a thread-local spare record lets callers keep using the
    // reference without null checks.
    thread_local MSG afterThreadEnd{};
    return afterThreadEnd;
}

std::size_t GetTemporaryObjectCount()
{
    CThreadState* state = ThreadState();
    return state ? state->TemporaryMark() : 0;
}

CMessageScope::CMessageScope(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    : m_saved(GetThreadMessageRecord())
{
    CThreadState* state = ThreadState();
    // The mark records how many temporaries already exist, so only those made inside this scope
    // are freed at its end.
    m_temporaryMark = state ? state->TemporaryMark() : 0;
    MSG& record = GetThreadMessageRecord();
    record.hwnd = hWnd;
    record.message = message;
    record.wParam = wParam;
    record.lParam = lParam;
}

CMessageScope::~CMessageScope()
{
    if (CThreadState* state = ThreadState()) {
        // Frees the temporaries made since the mark, then restores the outer message so an
        // enclosing handler's Default passes its own message.
        state->FreeTemporariesFrom(m_temporaryMark);
    }
    GetThreadMessageRecord() = m_saved;
}
