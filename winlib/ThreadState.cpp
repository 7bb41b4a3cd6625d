/*
 * Keeps one CThreadState per thread, made on the first ThreadState() call. Temporaries are freed
 * newest first, down to a mark or all at the thread's end, after which ThreadState() returns null.
 * ReportEscapedException shows an error box, then posts quit code 3.
 */
#include "ThreadState.h"

#include <string>

namespace {
// This flag is trivially destructible, so it can still be read after the state's destructor has
// run.
thread_local bool t_stateGone = false;
}

CThreadState* ThreadState()
{
    if (t_stateGone) {
        return nullptr;
    }
    thread_local CThreadState state;
    return &state;
}

CThreadState::~CThreadState()
{
    FreeTemporariesFrom(0);
    t_stateGone = true;
}

void CThreadState::AddTemporary(CObject* object, void (*release)(CThreadState&, CObject*))
{
    m_temporaries.push_back({object, release});
}

void CThreadState::FreeTemporariesFrom(std::size_t mark)
{
    // Newest first; a release never adds temporaries, so the vector only shrinks.
    while (m_temporaries.size() > mark) {
        // The entry is popped before release runs, so release never sees its own entry.
        Temporary temporary = m_temporaries.back();
        m_temporaries.pop_back();
        temporary.release(*this, temporary.object);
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
        ::MessageBoxA(nullptr, text.c_str(), "Chyba", MB_OK | MB_ICONERROR | MB_TASKMODAL);
    } catch (...) {
        // Out of memory for the text: end without it.
    }
    ::PostQuitMessage(3);
}
