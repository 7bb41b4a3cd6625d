/*
 * Reads back what tests compare: a window's class name and rectangles, the address a hosted
 * browser control reports, and conversions between the code page, UTF-16 and UTF-8 for test
 * messages.
 */
#include <windows.h>

#include "BrowserProbe.h"

#include "COleControlHost.h"
#include "COleControlSite.h"

#include <exdisp.h>

std::string ClassNameOf(HWND window)
{
    // Class names longer than 63 characters come back cut short.
    char name[64] = {};
    ::GetClassNameA(window, name, sizeof(name));
    return name;
}

CRect RectInParent(HWND window)
{
    CRect rect;
    ::GetWindowRect(window, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

CRect ClientRectOf(HWND window)
{
    CRect rect;
    ::GetClientRect(window, &rect);
    return rect;
}

std::wstring LocationOf(HWND control)
{
    COleControlHost* host = COleControlHost::FromControl(control);
    IWebBrowser2* browser = nullptr;
    // No host, or a control without IWebBrowser2, yields an empty address.
    if (!host || FAILED(host->Site().QueryControl(IID_IWebBrowser2, reinterpret_cast<void**>(&browser)))) {
        return L"";
    }
    BSTR location = nullptr;
    browser->get_LocationURL(&location);
    std::wstring result = location ? location : L"";
    ::SysFreeString(location);
    browser->Release();
    return result;
}

std::wstring Wide(const std::string& text)
{
    // The first call measures including the terminator and the second fills; the resize drops the
    // terminator, so "ab" gives length 3 and a 2-character result.
    int length = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring result(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, result.data(), length);
    result.resize(static_cast<size_t>(length - 1));
    return result;
}

std::string Narrow(const std::wstring& text)
{
    int length = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), length, nullptr, nullptr);
    result.resize(static_cast<size_t>(length - 1));
    return result;
}

void PrintTo(const CRect& rect, std::ostream* os)
{
    *os << "(" << rect.left << ", " << rect.top << ") - (" << rect.right << ", " << rect.bottom << ")";
}
