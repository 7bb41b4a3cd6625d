/*
 * Gives each thread one lazily built CThreadState and frees its temporaries, newest first, on
 * request or when the thread ends.
 */
#include "CThreadState.h"

namespace {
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
    // Set after the temporaries are freed, so their release functions still get the state; later
    // calls to ThreadState then return null.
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
        Temporary temporary = m_temporaries.back();
        m_temporaries.pop_back();
        temporary.release(*this, temporary.object);
    }
}
