/*
 * Takes a window's context, or the screen's for null, with GetDC and gives it back with ReleaseDC
 * on destruction.
 */
#include "CClientDC.h"

#include "CWnd.h"

IMPLEMENT_DYNAMIC(CClientDC, CDC)

CClientDC::CClientDC(CWnd* pWnd)
{
    // Kept because ReleaseWindowDC passes it to ReleaseDC.
    m_hWnd = pWnd ? pWnd->m_hWnd : nullptr;
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC()
{
    ReleaseWindowDC();
}
