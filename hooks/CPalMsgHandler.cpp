/*
 * Handles the hooked window's palette messages and passes every other message down the hook chain.
 * Getting the focus, or the system's offer of the palette, realises it in the foreground. Another
 * window's palette change realises it in the background. A top-level window whose realisation
 * remapped nothing forwards that change to its descendants. Realising draws through a client DC
 * and asks for a repaint only when entries were remapped.
 */
#include "CPalMsgHandler.h"

#include "CClientDC.h"
#include "CMessageScope.h"
#include "CPalette.h"
#include "CWnd.h"
#include "CPaletteSelection.h"

IMPLEMENT_DYNAMIC(CPalMsgHandler, CSubclassWnd)

namespace {

// For both messages that use it, wParam carries a window handle: the one losing the focus, or the
// one that changed the palette.
CWnd* WindowFromWParam(WPARAM wParam)
{
    return CWnd::FromHandle(reinterpret_cast<HWND>(wParam));
}

} // namespace

LRESULT CPalMsgHandler::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETFOCUS:
        OnSetFocus(WindowFromWParam(wParam));
        return 0;
    case WM_QUERYNEWPALETTE:
        return OnQueryNewPalette();
    case WM_PALETTECHANGED:
        OnPaletteChanged(WindowFromWParam(wParam));
        return 0;
    default:
        return CSubclassWnd::WindowProc(message, wParam, lParam);
    }
}

int CPalMsgHandler::DoRealizePalette(BOOL bForeground)
{
    // Unhooked, a client DC would be the screen's and the repaint every window's.
    if (!m_pPalette || !m_pPalette->GetSafeHandle() || !m_hWnd) {
        return 0;
    }
    CClientDC dc(CWnd::FromHandle(m_hWnd));
    int remapped = 0;
    {
        // The third argument asks for background realisation; the selection's scope closes before
        // the repaint is requested.
        CPaletteSelection selection(dc, *m_pPalette, !bForeground);
        remapped = static_cast<int>(selection.Realize());
    }
    if (remapped > 0) {
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
    return remapped;
}

void CPalMsgHandler::OnPaletteChanged(CWnd* pFocusWnd)
{
    HWND changer = pFocusWnd ? pFocusWnd->GetSafeHwnd() : nullptr;
    if (changer == m_hWnd) {
        return; // our own realisation changed it
    }
    // Any nonzero result ends here, including a failure's negative one.
    if (DoRealizePalette(FALSE) != 0) {
        return;
    }
    if (::GetParent(m_hWnd)) {
        return;
    }
    // A top-level window passes the news on to its children, as the system does not.
    const MSG current = GetThreadMessageRecord();
    CWnd::FromHandle(m_hWnd)->SendMessageToDescendants(WM_PALETTECHANGED, current.wParam, current.lParam, TRUE,
                                                       FALSE);
}

BOOL CPalMsgHandler::OnQueryNewPalette()
{
    DoRealizePalette(TRUE);
    return TRUE;
}

void CPalMsgHandler::OnSetFocus(CWnd*)
{
    ::SetForegroundWindow(m_hWnd);
    DoRealizePalette(TRUE);
    Default();
}
