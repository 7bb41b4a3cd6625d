/*
 * Binds window handles to CWnd objects through the thread's window map and routes their messages.
 * SubclassWindow attaches the object and installs StandardWindowProc, which finds the permanent
 * object, calls WindowProc, and on WM_NCDESTROY lets OnFinalMessage put the predecessor back,
 * detach and call PostNcDestroy. WindowProc tries OnWndMsg, which handles commands, reflects
 * owner-draw to controls, keeps the wait cursor and then consults the message map, and falls back
 * to DefWindowProc, which calls the saved predecessor. The remaining members wrap the matching
 * Win32 calls on m_hWnd.
 */
#include "CWnd.h"

#include "CMessageScope.h"
#include "CWinApp.h"
#include "CHandleBinding.h"
#include "CThreadState.h"
#include "CallGuarded.h"
#include "TextBox.h"
#include "WideText.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

namespace {

using WndBinding = CHandleBinding<&CThreadState::m_windows, &CWnd::m_hWnd>;

// The procedure now on top of the window's chain; compared with ours to see whether anyone
// subclassed after us.
WNDPROC CurrentWindowProc(HWND hWnd)
{
    return reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC));
}

} // namespace

const MessageMap* CWnd::GetThisMessageMap()
{
    // Only the terminating entry: CWnd handles nothing through its map and chains to CCmdTarget's.
    static const MessageMapEntry entries[] = {{0, 0, 0, 0, nullptr}};
    static const MessageMap map = {&CCmdTarget::GetThisMessageMap, entries};
    return &map;
}

const MessageMap* CWnd::GetMessageMap() const
{
    return GetThisMessageMap();
}

CWnd::~CWnd()
{
    if (!m_hWnd) {
        return;
    }
    // The predecessor is put back only while ours is on top; otherwise the object just detaches
    // and our procedure, left in the chain, passes messages to DefWindowProcW.
    if (m_pfnSuper && CurrentWindowProc(m_hWnd) == &StandardWindowProc) {
        UnsubclassWindow();
    } else {
        Detach();
    }
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    return WndBinding::FromHandle(hWnd);
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    return WndBinding::FromHandlePermanent(hWnd);
}

void CWnd::DeleteTempMap()
{
    if (CThreadState* state = ThreadState()) {
        // Mark 0 frees every temporary of the thread, not only those of one scope.
        state->FreeTemporariesFrom(0);
    }
}

BOOL CWnd::Attach(HWND hWndNew)
{
    return WndBinding::Attach(*this, hWndNew, true);
}

HWND CWnd::Detach()
{
    return WndBinding::Detach(*this);
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd)) {
        return FALSE;
    }
    // Runs after the handle is attached but before our procedure is installed.
    PreSubclassWindow();
    // A Unicode procedure: a text set through the wide calls reaches the
    // control whole, whatever the system's code page (an ANSI one would pass
    // it through that code page). On i686 this is SetWindowLongW.
    WNDPROC old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StandardWindowProc)));
    // Subclassing an already subclassed window returns ours; keeping that as m_pfnSuper would make
    // DefWindowProc call StandardWindowProc again without end, so the first predecessor stays.
    if (old != &StandardWindowProc) {
        m_pfnSuper = old;
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    // A null parent or an ID with no control returns FALSE and changes nothing.
    HWND control = pParent ? ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)) : nullptr;
    return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    if (m_hWnd && m_pfnSuper && CurrentWindowProc(m_hWnd) == &StandardWindowProc) {
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    }
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext*)
{
    CREATESTRUCTA cs{};
    cs.hInstance = AfxGetInstanceHandle();
    // A child's control ID travels in the menu slot of CreateWindowEx.
    cs.hMenu = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID));
    cs.hwndParent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    // Sizes come from the rectangle: {10, 20, 110, 70} gives x 10, y 20, cx 100, cy 50.
    cs.cy = rect.bottom - rect.top;
    cs.cx = rect.right - rect.left;
    cs.y = rect.top;
    cs.x = rect.left;
    cs.style = dwStyle;
    cs.lpszName = lpszWindowName;
    cs.lpszClass = lpszClassName;
    // PreCreateWindow may change any field, including dwExStyle, which starts at 0; FALSE creates
    // nothing.
    if (!PreCreateWindow(cs)) {
        return FALSE;
    }
    HWND hWnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                                  cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    if (!hWnd) {
        return FALSE;
    }
    // A window that could not be bound is destroyed rather than left without an object.
    if (!SubclassWindow(hWnd)) {
        ::DestroyWindow(hWnd);
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTA&)
{
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

void CWnd::PreSubclassWindow() {}

void CWnd::PostNcDestroy() {}

LRESULT CALLBACK CWnd::StandardWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Built first so it spans the whole dispatch, OnFinalMessage included.
    CMessageScope scope(hWnd, message, wParam, lParam);
    CWnd* wnd = FromHandlePermanent(hWnd);
    if (!wnd) {
        // Our procedure left behind by an object detached without unsubclassing
        // (another subclass was installed on top of it): nothing to pass to.
        return ::DefWindowProcW(hWnd, message, wParam, lParam);
    }
    LRESULT result = CallGuarded(LRESULT{0}, [&]() { return wnd->WindowProc(message, wParam, lParam); });
    // OnFinalMessage runs after WindowProc, so WM_NCDESTROY handlers still see the object bound;
    // the object may be deleted there, so only the saved result is used afterwards.
    if (message == WM_NCDESTROY) {
        wnd->OnFinalMessage(hWnd);
    }
    return result;
}

void CWnd::OnFinalMessage(HWND hWnd)
{
    // Someone who subclassed the window after us still calls us; putting our
    // predecessor back would cut them out.
    if (m_pfnSuper && CurrentWindowProc(hWnd) == &StandardWindowProc) {
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    }
    m_pfnSuper = nullptr;
    // After detaching, messages that still reach our procedure for this handle find no object and
    // go to DefWindowProcW.
    Detach();
    CWinApp* app = AfxGetApp();
    // AfxGetMainWnd must not return a window that is gone.
    if (app && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
    }
    CallGuarded([this]() { PostNcDestroy(); }); // may delete this
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (OnWndMsg(message, wParam, lParam, &result)) {
        return result;
    }
    return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case WM_COMMAND:
        // A handled command answers 0; an unhandled one goes to DefWindowProc without the message
        // map being tried a second time.
        if (OnCommand(wParam, lParam)) {
            *pResult = 0;
            return TRUE;
        }
        return FALSE;
    case WM_DRAWITEM: {
        // Reflected to the control's own object: a skinned button draws itself.
        auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Menu items are skipped, since their hwndItem holds a menu, and only controls with a
        // permanent object are asked; anything else falls through to the message map.
        CWnd* control = item && item->CtlType != ODT_MENU ? FromHandlePermanent(item->hwndItem) : nullptr;
        if (control && control->OnChildNotify(message, wParam, lParam, pResult)) {
            return TRUE;
        }
        break;
    }
    case WM_SETCURSOR: {
        CWinApp* app = AfxGetApp();
        // While the count is up the wait cursor is set again, and TRUE stops Windows from setting
        // the class cursor.
        if (app && app->GetWaitCursorCount() > 0) {
            app->DoWaitCursor(0);
            *pResult = TRUE;
            return TRUE;
        }
        break;
    }
    default:
        break;
    }
    return OnCmdMsg(message, wParam, lParam, pResult);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper) {
        // The wide call matches the Unicode procedure installed in SubclassWindow.
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    }
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // Replays the message now being dispatched, so the handlers below pass it on unchanged,
    // whatever arguments they were given.
    const MSG& current = GetThreadMessageRecord();
    return DefWindowProc(current.message, current.wParam, current.lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    return OnCmdMsg(WM_COMMAND, wParam, lParam, &result);
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(m_hWnd);
}

CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::GetOwner() const
{
    return FromHandle(::GetWindow(m_hWnd, GW_OWNER));
}

BOOL CWnd::SetWindowPos(HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    return ::SetWindowPos(m_hWnd, hWndInsertAfter, x, y, cx, cy, nFlags);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint)
{
    // Right and bottom become width and height: {10, 20, 110, 70} moves to 10, 20 at 100 by 50.
    MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}

void CWnd::SetWindowText(LPCSTR lpszString)
{
    ::SetWindowTextW(m_hWnd, WideOfText(lpszString ? lpszString : "").c_str());
}

int CWnd::GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const
{
    return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount);
}

void CWnd::GetWindowText(CString& rString) const
{
    // GetWindowTextLength can report more than the text holds, so the buffer is sized from it and
    // ReleaseBuffer trims to the first null; a length of 5 lets GetWindowTextA write 5 characters
    // and the terminator.
    int length = GetWindowTextLength();
    char* buffer = rString.GetBuffer(length);
    ::GetWindowTextA(m_hWnd, buffer, length + 1);
    rString.ReleaseBuffer();
}

int CWnd::GetWindowTextLength() const
{
    return ::GetWindowTextLengthA(m_hWnd);
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    return ::ShowWindow(m_hWnd, nCmdShow);
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::IsIconic() const
{
    return ::IsIconic(m_hWnd);
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    ::GetClientRect(m_hWnd, lpRect);
}

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    ::GetWindowRect(m_hWnd, lpRect);
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const
{
    ::ClientToScreen(m_hWnd, lpPoint);
}

void CWnd::ClientToScreen(LPRECT lpRect) const
{
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const
{
    ::ScreenToClient(m_hWnd, lpPoint);
}

void CWnd::ScreenToClient(LPRECT lpRect) const
{
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::Invalidate(BOOL bErase)
{
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase)
{
    ::InvalidateRect(m_hWnd, lpRect, bErase);
}

void CWnd::UpdateWindow()
{
    ::UpdateWindow(m_hWnd);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

namespace {

void SendToChildren(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm)
{
    for (HWND child = ::GetTopWindow(parent); child; child = ::GetNextWindow(child, GW_HWNDNEXT)) {
        // bOnlyPerm filters only the sending: the walk still descends through children without an
        // object, so their permanent descendants are reached.
        if (!bOnlyPerm || CWnd::FromHandlePermanent(child)) {
            ::SendMessageA(child, message, wParam, lParam);
        }
        // Recurses only into children that have children of their own.
        if (bDeep && ::GetTopWindow(child)) {
            SendToChildren(child, message, wParam, lParam, bDeep, bOnlyPerm);
        }
    }
}

} // namespace

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm)
{
    SendToChildren(m_hWnd, message, wParam, lParam, bDeep, bOnlyPerm);
}

HMENU CWnd::GetSystemMenu(BOOL bRevert) const
{
    return ::GetSystemMenu(m_hWnd, bRevert);
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    // Returns the icon the window had before.
    return reinterpret_cast<HICON>(
        ::SendMessageA(m_hWnd, WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

DWORD CWnd::GetStyle() const
{
    return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const
{
    return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE));
}

namespace {

BOOL ModifyWindowLong(HWND hWnd, int index, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD style = static_cast<DWORD>(::GetWindowLongPtrA(hWnd, index));
    DWORD newStyle = (style & ~dwRemove) | dwAdd;
    // An unchanged value returns FALSE without calling SetWindowPos: removing 0 and adding
    // WS_VISIBLE to a visible window does nothing.
    if (style == newStyle) {
        return FALSE;
    }
    ::SetWindowLongPtrA(hWnd, index, static_cast<LONG_PTR>(newStyle));
    // Extra flags such as SWP_FRAMECHANGED make the new style take effect; position, size, order
    // and activation stay as they are.
    if (nFlags != 0) {
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    }
    return TRUE;
}

} // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyWindowLong(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyWindowLong(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

CWnd* CWnd::SetCapture()
{
    return FromHandle(::SetCapture(m_hWnd));
}

CWnd* CWnd::GetCapture()
{
    return FromHandle(::GetCapture());
}

BOOL CWnd::ReleaseCapture()
{
    return ::ReleaseCapture();
}

CWnd* CWnd::SetFocus()
{
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::GetFocus()
{
    return FromHandle(::GetFocus());
}

CWnd* CWnd::SetActiveWindow()
{
    return FromHandle(::SetActiveWindow(m_hWnd));
}

CWnd* CWnd::GetActiveWindow()
{
    return FromHandle(::GetActiveWindow());
}

BOOL CWnd::SetForegroundWindow()
{
    return ::SetForegroundWindow(m_hWnd);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    DWORD style = GetStyle();
    // Centre over the alternate owner if given, else over the parent of a child or the owner of a
    // top-level window.
    HWND center = pAlternateOwner      ? pAlternateOwner->m_hWnd
                  : (style & WS_CHILD) ? ::GetParent(m_hWnd)
                                       : ::GetWindow(m_hWnd, GW_OWNER);
    CRect area;   // where the window must stay: the parent's client area, or the work area
    CRect target; // what to centre over
    if (style & WS_CHILD) {
        ::GetClientRect(center, &area);
        target = area;
    } else {
        // The monitor of the reference window, or of this one when there is none; the primary
        // monitor when neither is on one.
        HMONITOR monitor = ::MonitorFromWindow(center ? center : m_hWnd, MONITOR_DEFAULTTOPRIMARY);
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        ::GetMonitorInfoA(monitor, &info);
        area = info.rcWork;
        // A hidden or minimised owner gives no usable rectangle, so the work area itself is the
        // target.
        if (center && ::IsWindowVisible(center) && !::IsIconic(center)) {
            ::GetWindowRect(center, &target);
        } else {
            target = area;
        }
    }
    CRect rect;
    GetWindowRect(&rect);
    // A child's screen rectangle is moved into its parent's client coordinates, where area is
    // measured.
    if (style & WS_CHILD) {
        ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<LPPOINT>(&rect), 2);
    }
    CPoint middle = target.CenterPoint();
    // Centred: a target from 0 to 800 and a width of 300 give left 250.
    int left = middle.x - rect.Width() / 2;
    int top = middle.y - rect.Height() / 2;
    // Keep it inside the area, the top-left corner first.
    if (left + rect.Width() > area.right) {
        left = area.right - rect.Width();
    }
    // Checked after the right edge, so a window wider than the area, 1200 in 0 to 1024, ends at
    // left 0 and overhangs on the right.
    if (left < area.left) {
        left = area.left;
    }
    if (top + rect.Height() > area.bottom) {
        top = area.bottom - rect.Height();
    }
    if (top < area.top) {
        top = area.top;
    }
    SetWindowPos(nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    if (!lpszCaption) {
        CWinApp* app = AfxGetApp();
        // A null caption becomes the application name, or "" with no application.
        lpszCaption = app && app->m_pszAppName ? app->m_pszAppName : "";
    }
    return TextBox(m_hWnd, lpszText ? lpszText : "", lpszCaption, nType);
}

void CWnd::OnPaint()
{
    // Each default handler below ignores its arguments and passes the current message on through
    // Default.
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*)
{
    // The replayed result is handed back cast to the handler's type.
    return static_cast<BOOL>(Default());
}
HCURSOR CWnd::OnQueryDragIcon()
{
    // The cursor is whatever handle the default processing returned.
    return reinterpret_cast<HCURSOR>(Default());
}
void CWnd::OnSysCommand(UINT, LPARAM)
{
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint)
{
    Default();
}
void CWnd::OnCaptureChanged(CWnd*)
{
    Default();
}
void CWnd::OnCancelMode()
{
    Default();
}
void CWnd::OnWindowPosChanged(WINDOWPOS*)
{
    Default();
}
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT)
{
    Default();
}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnKillFocus(CWnd*)
{
    Default();
}
void CWnd::OnSetFocus(CWnd*)
{
    Default();
}
void CWnd::OnEnable(BOOL)
{
    Default();
}
void CWnd::OnSize(UINT, int, int)
{
    Default();
}
void CWnd::OnDestroy()
{
    Default();
}
