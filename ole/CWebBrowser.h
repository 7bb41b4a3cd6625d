#pragma once

#include <string>

#include <windows.h>

#include <oaidl.h>

#include "CWnd.h"

// The web browser ActiveX control, {8856F961-340A-11D0-A96B-00C04FD705A2},
// seen as a window: bound to a dialog's control (DDX_Control) or made with
// Create. Without a control behind it, Navigate does nothing.
class CWebBrowser : public CWnd {
    DECLARE_DYNCREATE(CWebBrowser)
public:
    // Makes the control in pParentWnd; the class name and context are not used.
    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, CCreateContext* pContext = nullptr) override;

    // The control's Navigate method (dispatch id 104); each variant may be null.
    void Navigate(LPCSTR URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData, VARIANT* Headers);
    // The same with the address in UTF-16: a file's name in any letters.
    void Navigate(LPCWSTR URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData, VARIANT* Headers);

    // Shows the page of the local file at path (a full path), and only it:
    // every later navigation, new window and download is cancelled
    // (CBrowserGuard). Nothing is shown when the control's events cannot be
    // watched.
    void ShowOnly(const std::wstring& path);

    // A control is moved through its site, which tells it its new place; a
    // plain window is moved as CWnd moves it.
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);

private:
    // The class library's CWnd::InvokeHelper, for the control behind this window.
    void InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo, ...);
};
