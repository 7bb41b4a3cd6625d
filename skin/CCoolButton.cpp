#include "CCoolButton.h"

#include "CWinApp.h"

IMPLEMENT_DYNAMIC(CCoolButton, CButton)

BEGIN_MESSAGE_MAP(CCoolButton, CButton)
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_ENABLE()
END_MESSAGE_MAP()

CCoolButton::CCoolButton() : m_bPressed(FALSE), m_bButtonDown(FALSE), m_bHover(FALSE), m_bCaptured(FALSE) {}

CCoolButton::~CCoolButton()
{
    m_dibNormal.DeleteObject();
    m_dibPressed.DeleteObject();
    m_dibHover.DeleteObject();
}

void CCoolButton::LoadBitmaps(UINT nIDNormal, UINT nIDPressed, UINT nIDHover)
{
    HINSTANCE module = AfxGetResourceHandle();
    m_dibNormal.Load(module, MAKEINTRESOURCEA(nIDNormal));
    m_dibPressed.Load(module, MAKEINTRESOURCEA(nIDPressed));
    m_dibHover.Load(module, MAKEINTRESOURCEA(nIDHover));
    SetWindowPos(nullptr, 0, 0, m_dibNormal.m_bm.bmWidth, m_dibNormal.m_bm.bmHeight, SWP_NOZORDER | SWP_NOMOVE);
}

void CCoolButton::PreSubclassWindow()
{
    ModifyStyle(BS_DEFPUSHBUTTON, BS_OWNERDRAW);
    CButton::PreSubclassWindow();
}

BOOL CCoolButton::PreCreateWindow(CREATESTRUCTA& cs)
{
    cs.style &= ~static_cast<DWORD>(BS_DEFPUSHBUTTON);
    cs.style |= BS_OWNERDRAW;
    return CButton::PreCreateWindow(cs);
}

void CCoolButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    FaceToShow().Draw(dc, nullptr, nullptr, TRUE, nullptr, FALSE);
}

CDib& CCoolButton::FaceToShow()
{
    if (m_bPressed) {
        return m_dibPressed;
    }
    return m_bHover ? m_dibHover : m_dibNormal;
}

BOOL CCoolButton::OnEraseBkgnd(CDC*) { return TRUE; }

void CCoolButton::OnMouseMove(UINT nFlags, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(point) ? TrackInside(nFlags) : TrackOutside(nFlags)) {
        Redraw();
    }
    Default();
}

BOOL CCoolButton::TrackInside(UINT nFlags)
{
    BOOL changed = FALSE;
    if (!m_bHover) {
        m_bHover = TRUE;
        changed = TRUE;
    }
    // The pressed face comes back only for a press that began on this button.
    if ((nFlags & MK_LBUTTON) && !m_bPressed && m_bButtonDown) {
        m_bPressed = TRUE;
        changed = TRUE;
    }
    if (!m_bCaptured) {
        TakeCapture(); // to see the pointer leave
        return TRUE;
    }
    return changed;
}

BOOL CCoolButton::TrackOutside(UINT nFlags)
{
    BOOL changed = FALSE;
    if (nFlags & MK_LBUTTON) {
        // Dragged off with the button held: hover, not pressed, until it returns.
        if (m_bPressed) {
            m_bPressed = FALSE;
            changed = TRUE;
        }
    } else if (m_bHover) {
        m_bHover = FALSE;
        changed = TRUE;
    }
    // Any button or key held keeps the capture, so a drag keeps coming here.
    if (m_bCaptured && nFlags == 0) {
        DropCapture();
        return TRUE;
    }
    return changed;
}

void CCoolButton::OnLButtonDown(UINT, CPoint)
{
    Press();
    if (!m_bCaptured) {
        TakeCapture();
    }
    Redraw();
    Default();
}

void CCoolButton::OnLButtonUp(UINT, CPoint)
{
    m_bPressed = FALSE;
    m_bButtonDown = FALSE;
    m_bHover = FALSE;
    Redraw();
    Default(); // the standard button sends the click to the parent here
    if (m_bCaptured) {
        DropCapture();
    }
}

void CCoolButton::OnLButtonDblClk(UINT, CPoint)
{
    Press();
    Redraw();
    Default();
}

void CCoolButton::OnEnable(BOOL bEnable)
{
    if (!bEnable) {
        m_bPressed = FALSE;
        m_bButtonDown = FALSE;
        m_bHover = FALSE;
        if (m_bCaptured) {
            DropCapture();
        }
    }
    Default();
}

void CCoolButton::Press()
{
    m_bPressed = TRUE;
    m_bButtonDown = TRUE;
    m_bHover = TRUE;
}

void CCoolButton::TakeCapture()
{
    SetCapture();
    m_bCaptured = TRUE;
}

void CCoolButton::DropCapture()
{
    ReleaseCapture();
    m_bCaptured = FALSE;
}

void CCoolButton::Redraw()
{
    InvalidateRect(nullptr, TRUE);
    UpdateWindow();
}
