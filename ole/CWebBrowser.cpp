/*
 * Presents the web browser ActiveX control as a window. Each call finds the control's host from
 * m_hWnd and goes through that host's site: dispatch calls, moves and the event guard. Without a
 * host, Navigate and ShowOnly return quietly and MoveWindow moves the plain window as CWnd does.
 */
#include <windows.h>

#include "CWebBrowser.h"

#include "CBrowserGuard.h"
#include "COleControlContainer.h"
#include "COleControlHost.h"
#include "COleControlSite.h"

#include <cstdarg>
#include <string>

IMPLEMENT_DYNCREATE(CWebBrowser, CWnd)

namespace {

// CLSID_WebBrowser.
constexpr CLSID kWebBrowserClassId = {0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
constexpr DISPID kNavigateDispId = 104;

} // namespace

BOOL CWebBrowser::Create(LPCSTR, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                         CCreateContext*)
{
    return COleControlContainer::CreateControl(*this, kWebBrowserClassId, lpszWindowName, dwStyle, rect, pParentWnd,
                                               nID);
}

void CWebBrowser::Navigate(LPCSTR URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData, VARIANT* Headers)
{
    // These type codes must list the variadic arguments passed after them, in the same order: one
    // string and four variant pointers.
    static const BYTE parameters[] = VTS_BSTR VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT;
    InvokeHelper(kNavigateDispId, DISPATCH_METHOD, VT_EMPTY, nullptr, parameters, URL, Flags, TargetFrameName,
                 PostData, Headers);
}

void CWebBrowser::Navigate(LPCWSTR URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData, VARIANT* Headers)
{
    static const BYTE parameters[] = VTS_WBSTR VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT;
    InvokeHelper(kNavigateDispId, DISPATCH_METHOD, VT_EMPTY, nullptr, parameters, URL, Flags, TargetFrameName,
                 PostData, Headers);
}

void CWebBrowser::ShowOnly(const std::wstring& path)
{
    COleControlHost* host = COleControlHost::FromControl(m_hWnd);
    IUnknown* control = nullptr;
    if (!host || FAILED(host->Site().QueryControl(IID_IUnknown, reinterpret_cast<void**>(&control)))) {
        return;
    }
    // Attach runs before Navigate so the guard is in place for this first navigation. The control
    // pointer is released on both paths, because no early return lies between QueryControl and
    // Release.
    const bool guarded = CBrowserGuard::Attach(control, path);
    control->Release();
    if (guarded) {
        // No escaping and no separator conversion: the browser takes the path
        // as Windows spells it.
        Navigate((L"file://" + path).c_str(), nullptr, nullptr, nullptr, nullptr);
    }
}

void CWebBrowser::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    if (COleControlHost* host = COleControlHost::FromControl(m_hWnd)) {
        // The site takes a rectangle, not a size, so x=10, y=20, nWidth=100, nHeight=50 becomes
        // {10, 20, 110, 70}. bRepaint is not used on this path.
        host->Site().MoveControl(RECT{x, y, x + nWidth, y + nHeight}); // the control repaints what it moves
    } else {
        CWnd::MoveWindow(x, y, nWidth, nHeight, bRepaint);
    }
}

void CWebBrowser::MoveWindow(LPCRECT lpRect, BOOL bRepaint)
{
    // {10, 20, 110, 70} becomes 10, 20, 100, 50. The first overload then chooses between the site
    // and CWnd.
    MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}

// Failures are the control's business: like every other call here, the result is not looked at.
void CWebBrowser::InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo, ...)
{
    COleControlHost* host = COleControlHost::FromControl(m_hWnd);
    if (!host) {
        return;
    }
    va_list args;
    // The list is started from pbParamInfo and handed whole to InvokeHelperV, which reads the
    // arguments that the type codes describe.
    va_start(args, pbParamInfo);
    host->Site().InvokeHelperV(dwDispID, wFlags, vtRet, pvRet, pbParamInfo, args);
    va_end(args);
}
