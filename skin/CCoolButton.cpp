#include "CCoolButton.h"

#include "CSystemDll.h"
#include "CWinApp.h"

#include <commctrl.h>

IMPLEMENT_DYNAMIC(CCoolButton, CButton)

BEGIN_MESSAGE_MAP(CCoolButton, CButton)
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_ENABLE()
    ON_MESSAGE(WM_GETDLGCODE, &CCoolButton::OnGetDlgCode)
    ON_MESSAGE(WM_KEYDOWN, &CCoolButton::OnKeyDown)
    ON_MESSAGE(WM_CHAR, &CCoolButton::OnChar)
    ON_MESSAGE(WM_MOUSELEAVE, &CCoolButton::OnMouseLeave)
    ON_MESSAGE(WM_UPDATEUISTATE, &CCoolButton::OnUpdateUIState)
END_MESSAGE_MAP()

namespace {

bool IsEnter(const MSG* msg)
{
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) &&
           (msg->wParam == VK_RETURN || msg->wParam == '\r');
}

// Grey of the picture's own brightness, two thirds as bright: a face that
// cannot be mistaken for a live one.
void Dim(BYTE* pixel)
{
    const int grey = (pixel[2] * 30 + pixel[1] * 59 + pixel[0] * 11) / 100 * 2 / 3;
    pixel[0] = pixel[1] = pixel[2] = static_cast<BYTE>(grey);
}

} // namespace

CCoolButton::CCoolButton() : m_bPressed(FALSE), m_bButtonDown(FALSE), m_bHover(FALSE), m_bCaptured(FALSE) {}

CCoolButton::~CCoolButton()
{
    m_dibNormal.DeleteObject();
    m_dibPressed.DeleteObject();
    m_dibHover.DeleteObject();
    m_dibDisabled.DeleteObject();
}

void CCoolButton::LoadBitmaps(UINT nIDNormal, UINT nIDPressed, UINT nIDHover)
{
    HINSTANCE module = AfxGetResourceHandle();
    m_dibNormal.Load(module, MAKEINTRESOURCEA(nIDNormal));
    m_dibPressed.Load(module, MAKEINTRESOURCEA(nIDPressed));
    m_dibHover.Load(module, MAKEINTRESOURCEA(nIDHover));
    BuildDisabledFace();
    // The dialog's state so far; WM_UPDATEUISTATE keeps it up to date (Wine's
    // button control keeps none of its own).
    m_bFocusCuesHidden = (::SendMessageA(::GetParent(m_hWnd), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) != 0;
    SetWindowPos(nullptr, 0, 0, m_dibNormal.m_bm.bmWidth, m_dibNormal.m_bm.bmHeight, SWP_NOZORDER | SWP_NOMOVE);
}

// Made from the normal face, so that every button has one without a picture
// of its own; only for the 24-bit faces the skin is made of.
void CCoolButton::BuildDisabledFace()
{
    m_dibDisabled.DeleteObject();
    const BITMAP& normal = m_dibNormal.m_bm;
    if (!normal.bmBits || normal.bmBitsPixel != 24) {
        return;
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = normal.bmWidth;
    info.bmiHeader.biHeight = normal.bmHeight; // bottom-up, as the loaded face
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section) {
        return;
    }
    ::GdiFlush();
    BYTE* target = static_cast<BYTE*>(bits);
    const BYTE* source = static_cast<const BYTE*>(normal.bmBits);
    const size_t stride = normal.bmWidthBytes;
    for (LONG row = 0; row < normal.bmHeight; ++row) {
        BYTE* line = target + row * stride;
        ::CopyMemory(line, source + row * stride, stride);
        for (LONG x = 0; x < normal.bmWidth; ++x) {
            Dim(line + x * 3);
        }
    }
    m_dibDisabled.Attach(section);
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
    FaceToShow(lpDrawItemStruct->itemState).Draw(dc, nullptr, nullptr, TRUE, nullptr, FALSE);
}

// The keyboard's focus shows as the hover face, once the keyboard has been
// used in the window (until then the system hides focus cues).
CDib& CCoolButton::FaceToShow(UINT itemState)
{
    if ((itemState & ODS_DISABLED) && m_dibDisabled.m_hObject) {
        return m_dibDisabled;
    }
    if (m_bPressed) {
        return m_dibPressed;
    }
    const bool cuesHidden = (itemState & ODS_NOFOCUSRECT) || m_bFocusCuesHidden;
    const bool keyboardFocus = (itemState & ODS_FOCUS) && !cuesHidden;
    return m_bHover || keyboardFocus ? m_dibHover : m_dibNormal;
}

BOOL CCoolButton::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CCoolButton::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!IsWindowEnabled()) {
        Default(); // a disabled button shows no glow
        return;
    }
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

// An owner-drawn button is never the dialog's default button, so the dialog
// would turn Enter into IDOK and end itself: the button takes Enter instead
// and presses itself, as Enter on a focused push button does.
LRESULT CCoolButton::OnGetDlgCode(WPARAM, LPARAM lParam)
{
    const LRESULT code = Default();
    return IsEnter(reinterpret_cast<const MSG*>(lParam)) ? code | DLGC_WANTMESSAGE : code;
}

LRESULT CCoolButton::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    const bool repeated = (lParam & (1 << 30)) != 0;
    if (wParam != VK_RETURN) {
        return Default();
    }
    if (!repeated && IsWindowEnabled()) {
        ::SendMessageA(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED),
                       reinterpret_cast<LPARAM>(m_hWnd));
    }
    return 0;
}

LRESULT CCoolButton::OnChar(WPARAM wParam, LPARAM)
{
    return wParam == '\r' ? 0 : Default(); // the Enter already pressed the button
}

// The pointer left the window straight from the button, where no move outside
// the button reaches it: the glow ends here.
LRESULT CCoolButton::OnMouseLeave(WPARAM, LPARAM)
{
    if (m_bButtonDown) {
        return Default(); // a press in progress keeps its capture until released
    }
    m_bHover = FALSE;
    m_bPressed = FALSE;
    if (m_bCaptured) {
        DropCapture();
    }
    Redraw();
    return Default();
}

// The system shows or hides focus cues: the face follows.
LRESULT CCoolButton::OnUpdateUIState(WPARAM wParam, LPARAM)
{
    if (HIWORD(wParam) & UISF_HIDEFOCUS) {
        if (LOWORD(wParam) == UIS_SET) {
            m_bFocusCuesHidden = TRUE;
        } else if (LOWORD(wParam) == UIS_CLEAR) {
            m_bFocusCuesHidden = FALSE;
        }
    }
    const LRESULT result = Default();
    Redraw();
    return result;
}

void CCoolButton::Press()
{
    m_bPressed = TRUE;
    m_bButtonDown = TRUE;
    m_bHover = TRUE;
}

// With the capture alone the button would not see the pointer leave for
// another program's window; comctl32's tracking reports that too (and, unlike
// user32's TrackMouseEvent, exists on Windows 95 with Internet Explorer 3).
void CCoolButton::TakeCapture()
{
    SetCapture();
    m_bCaptured = TRUE;
    static const auto trackMouseEvent = AFX_SYSTEM_PROC(ComCtl32, _TrackMouseEvent);
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hWnd, 0};
    if (trackMouseEvent) {
        trackMouseEvent(&track);
    }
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
