#pragma once

#include "CCmdTarget.h"
#include "CDC.h"
#include "CPoint.h"
#include "CRect.h"
#include "CString.h"

struct CCreateContext; // never defined: windows here are made without document/view contexts

// A window object over an HWND. A permanent object is entered in the thread's
// handle map from Attach (or SubclassWindow) to Detach or WM_NCDESTROY;
// FromHandle gives that object, or else a temporary one that lives until the
// end of the message during which it was made (or, made outside any message,
// until DeleteTempMap or the end of the thread).
//
// Messages reach the object once its window is subclassed: our window
// procedure publishes the message in the thread's current-message record,
// calls WindowProc (reflection, message map, then DefWindowProc: the procedure
// the window had before) through CallGuarded, which keeps every exception
// inside: one that escapes a handler is shown in a message box and ends the
// program. At WM_NCDESTROY, after the window has seen it, the old
// procedure is put back (only if ours is still installed), the object is
// detached and PostNcDestroy runs.
//
// Member names that are Win32 macros (SendMessage, SetWindowText, ...) come out
// as their ...A forms wherever windows.h is included, which it always is first.
class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd() = default;
    // A window still attached is given back its old procedure (or just
    // detached), never destroyed: the window may outlive its object.
    ~CWnd() override;

    HWND m_hWnd = nullptr;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return GetSafeHwnd(); }

    static CWnd* FromHandle(HWND hWnd);          // null for a null handle
    static CWnd* FromHandlePermanent(HWND hWnd); // null when no object is attached
    static void DeleteTempMap(); // frees every temporary window, DC, GDI and image-list object of the thread

    BOOL Attach(HWND hWndNew); // FALSE for null or for a handle another object holds
    HWND Detach();

    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow(); // puts the old procedure back and detaches

    // Creates a child or popup window and subclasses it; messages before the
    // subclass (WM_NCCREATE, WM_CREATE) are not seen by the object.
    virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
    virtual BOOL PreCreateWindow(CREATESTRUCTA& cs);
    virtual BOOL DestroyWindow();

    // Message handling.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default(); // the thread's current message to DefWindowProc
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // A message the parent reflects to this control's object (WM_DRAWITEM);
    // TRUE when handled, with the result in *pResult.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    // Window operations (thin: the A functions on m_hWnd).
    CWnd* GetDlgItem(int nID) const;
    int GetDlgCtrlID() const;
    CWnd* GetParent() const;
    CWnd* GetOwner() const;
    BOOL SetWindowPos(HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    void SetWindowText(LPCSTR lpszString);
    int GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const;
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const;
    BOOL ShowWindow(int nCmdShow);
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;
    void GetClientRect(LPRECT lpRect) const;
    void GetWindowRect(LPRECT lpRect) const;
    void ClientToScreen(LPPOINT lpPoint) const;
    void ClientToScreen(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void UpdateWindow();
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Sends to every child (deep: at every depth), to those with a permanent
    // object only when bOnlyPerm.
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE,
                                  BOOL bOnlyPerm = FALSE);
    HMENU GetSystemMenu(BOOL bRevert) const; // a menu handle: the library has no menu class
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    CWnd* SetCapture();
    static CWnd* GetCapture();
    static BOOL ReleaseCapture();
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetActiveWindow();
    static CWnd* GetActiveWindow();
    BOOL SetForegroundWindow();
    // Centres over pAlternateOwner, else the owner (a child: its parent), else
    // the work area of the screen when there is none or it is hidden or
    // minimised; kept inside the work area.
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = nullptr,
                   UINT nType = MB_OK); // caption null: the application's name

protected:
    static const MessageMap* GetThisMessageMap();
    const MessageMap* GetMessageMap() const override;

    virtual void PreSubclassWindow();
    virtual void PostNcDestroy();

    // Default handlers of the map entries: each passes the message on (Default).
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    HCURSOR OnQueryDragIcon();
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnCaptureChanged(CWnd* pWnd);
    void OnCancelMode();
    void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnKillFocus(CWnd* pNewWnd);
    void OnSetFocus(CWnd* pOldWnd);
    void OnEnable(BOOL bEnable);
    void OnSize(UINT nType, int cx, int cy);
    void OnDestroy();

    WNDPROC m_pfnSuper = nullptr; // the procedure before our subclass; null: DefWindowProcW

private:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    void OnFinalMessage(HWND hWnd);
    static LRESULT CALLBACK StandardWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    friend class CDialog;
};
