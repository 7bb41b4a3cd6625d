/*
 * An event sink on a browser control's connection point that keeps the control on one local file.
 * Attach finds the connection point for kEventsId and advises a new guard; the control then calls
 * Invoke for each event. Navigation is cancelled unless its address names the guard's file. Every
 * new window is cancelled, and file downloads are cancelled except the active document itself. The
 * guard lives by its reference count and deletes itself on the last Release.
 */
#include <windows.h>

#include "CBrowserGuard.h"

#include <exdispid.h>
#include <ocidl.h>

#include <algorithm>
#include <string>

const IID CBrowserGuard::kEventsId = {0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};

namespace {

// The by-reference VARIANT_BOOL at position n of an event's arguments, counted
// from the first as declared; null when it is not one.
VARIANT_BOOL* CancelArgument(DISPPARAMS* params, UINT n)
{
    // rgvarg holds the arguments last first, so position n is cArgs - 1 - n. For BeforeNavigate2's
    // seven arguments, Cancel at position 6 is rgvarg[0].
    if (!params || n >= params->cArgs) {
        return nullptr;
    }
    VARIANTARG& argument = params->rgvarg[params->cArgs - 1 - n];
    return V_VT(&argument) == (VT_BOOL | VT_BYREF) ? V_BOOLREF(&argument) : nullptr;
}

// The text of the by-reference VARIANT (or plain BSTR) at position n.
std::wstring TextArgument(DISPPARAMS* params, UINT n)
{
    if (!params || n >= params->cArgs) {
        return std::wstring();
    }
    const VARIANTARG* argument = &params->rgvarg[params->cArgs - 1 - n];
    // A URL passed as a reference to a VARIANT is read through that VARIANT; any other type, or a
    // null BSTR, gives empty text.
    if (V_VT(argument) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(argument)) {
        argument = V_VARIANTREF(argument);
    }
    return V_VT(argument) == VT_BSTR && V_BSTR(argument) ? std::wstring(V_BSTR(argument)) : std::wstring();
}

bool IsActiveDocument(DISPPARAMS* params)
{
    if (!params || params->cArgs < 1) {
        return false;
    }
    // The first declared argument is the last element of rgvarg.
    const VARIANTARG& argument = params->rgvarg[params->cArgs - 1];
    return V_VT(&argument) == VT_BOOL && V_BOOL(&argument) != VARIANT_FALSE;
}

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9') {
        return c - L'0';
    }
    if (c >= L'a' && c <= L'f') {
        return c - L'a' + 10;
    }
    if (c >= L'A' && c <= L'F') {
        return c - L'A' + 10;
    }
    return -1;
}

// %XX escapes undone: the bytes they give are UTF-8, else the ANSI code page.
std::wstring Unescaped(const std::wstring& text)
{
    if (text.find(L'%') == std::wstring::npos) {
        return text;
    }
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A % is an escape only with two hex digits after it: %20 becomes a space byte, while a %
        // near the end or before other characters is kept as it is.
        if (text[i] == L'%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            bytes += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else if (text[i] < 0x80) {
            bytes += static_cast<char>(text[i]);
        } else {
            // Other non-ASCII characters go in as their UTF-8 bytes, so they join the escaped
            // bytes in one byte string.
            const wchar_t one[2] = {text[i], 0};
            char utf8[8] = {};
            const int length = ::WideCharToMultiByte(CP_UTF8, 0, one, 1, utf8, sizeof utf8, nullptr, nullptr);
            bytes.append(utf8, length > 0 ? static_cast<std::size_t>(length) : 0);
        }
    }
    // UTF-8 is tried first with invalid sequences rejected; the ANSI code page is tried after,
    // without that check. The result is empty only when neither yields characters.
    for (const UINT codePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
        const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int length =
            ::MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
        if (length > 0) {
            std::wstring result(static_cast<std::size_t>(length), L'\0');
            ::MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), result.data(),
                                  length);
            return result;
        }
    }
    return std::wstring();
}

// A drive's path (C:\...) or a share's (\\server\...), not an address.
bool IsPath(const std::wstring& text)
{
    const bool drive = text.size() >= 3 &&
                       ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z')) &&
                       text[1] == L':' && text[2] == L'\\';
    // A share needs two leading backslashes and at least one more character.
    return drive || (text.size() >= 3 && text[0] == L'\\' && text[1] == L'\\');
}

// A path with forward slashes as backslashes and no leading ones: the form
// both spellings of a file: address and the path itself come down to.
std::wstring Comparable(std::wstring path)
{
    for (wchar_t& c : path) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    return path.substr(std::min(path.find_first_not_of(L'\\'), path.size()));
}

} // namespace

// m_path is the one file that navigation is allowed to reach.
CBrowserGuard::CBrowserGuard(std::wstring path) : m_path(std::move(path)) {}

bool CBrowserGuard::Attach(IUnknown* control, const std::wstring& path)
{
    IConnectionPointContainer* container = nullptr;
    if (!control ||
        FAILED(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) {
        return false;
    }
    IConnectionPoint* point = nullptr;
    HRESULT hr = container->FindConnectionPoint(kEventsId, &point);
    container->Release();
    if (FAILED(hr)) {
        return false;
    }
    CBrowserGuard* guard = new CBrowserGuard(path);
    DWORD cookie = 0;
    hr = point->Advise(guard, &cookie); // the control's reference for as long as it lives
    point->Release();
    // The control now holds its own reference from Advise, so this function's reference is
    // dropped; the result tells whether Advise succeeded.
    guard->Release();
    return SUCCEEDED(hr);
}

bool CBrowserGuard::NamesFile(const std::wstring& url, const std::wstring& path)
{
    constexpr wchar_t kScheme[] = L"file:";
    constexpr int kSchemeLength = sizeof kScheme / sizeof kScheme[0] - 1;
    const std::wstring address = url.substr(0, url.find(L'#'));
    std::wstring local;
    // The fragment after # is ignored. The scheme is compared without case over at most five
    // characters, so an address shorter than file: compares unequal.
    if (::CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, address.c_str(),
                         std::min(static_cast<int>(address.size()), kSchemeLength), kScheme,
                         kSchemeLength) == CSTR_EQUAL) {
        local = Unescaped(address.substr(kSchemeLength));
    } else if (IsPath(address)) {
        local = address; // Wine names a local page so
    }
    const std::wstring file = Comparable(path);
    local = Comparable(local);
    // An empty path matches nothing. A non-file address leaves local empty, so it cannot match a
    // nonempty path.
    return !file.empty() &&
           ::CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, local.c_str(), static_cast<int>(local.size()),
                            file.c_str(), static_cast<int>(file.size())) == CSTR_EQUAL;
}

HRESULT STDMETHODCALLTYPE CBrowserGuard::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) {
        return E_POINTER;
    }
    // All three identifiers get the same IDispatch pointer, since events arrive through Invoke.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, kEventsId)) {
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CBrowserGuard::AddRef()
{
    return ++m_refs;
}

ULONG STDMETHODCALLTYPE CBrowserGuard::Release()
{
    // The count is copied before delete, so the return never reads the freed object.
    const ULONG refs = --m_refs;
    if (refs == 0) {
        delete this;
    }
    return refs;
}

// No type information is offered; events are dispatched by DISPID alone, since GetIDsOfNames knows
// no names.
HRESULT STDMETHODCALLTYPE CBrowserGuard::GetTypeInfoCount(UINT* pctinfo)
{
    if (!pctinfo) {
        return E_POINTER;
    }
    *pctinfo = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBrowserGuard::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo)
{
    if (ppTInfo) {
        *ppTInfo = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CBrowserGuard::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return DISP_E_UNKNOWNNAME;
}

// The arguments as DWebBrowserEvents2 declares them, Cancel among them.
HRESULT STDMETHODCALLTYPE CBrowserGuard::Invoke(DISPID dispIdMember, REFIID, LCID, WORD, DISPPARAMS* pDispParams,
                                                VARIANT*, EXCEPINFO*, UINT*)
{
    VARIANT_BOOL* cancel = nullptr;
    switch (dispIdMember) {
    case DISPID_BEFORENAVIGATE2: // (pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel)
        cancel = CancelArgument(pDispParams, 6);
        // Cancel is written only when it has the expected by-reference type; any address except
        // one naming m_path is cancelled.
        if (cancel) {
            *cancel = NamesFile(TextArgument(pDispParams, 1), m_path) ? VARIANT_FALSE : VARIANT_TRUE;
        }
        return S_OK;
    case DISPID_NEWWINDOW2: // (ppDisp, Cancel)
    case DISPID_NEWWINDOW3: // (ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl)
        // Both events carry Cancel second, and every new window is refused.
        cancel = CancelArgument(pDispParams, 1);
        if (cancel) {
            *cancel = VARIANT_TRUE;
        }
        return S_OK;
    case DISPID_FILEDOWNLOAD: // (ActiveDocument, Cancel): the page itself is one, shown in place
        cancel = CancelArgument(pDispParams, 1);
        // Only a download that is not the active document is cancelled.
        if (cancel && !IsActiveDocument(pDispParams)) {
            *cancel = VARIANT_TRUE;
        }
        return S_OK;
    default:
        // Other events are accepted and ignored.
        return S_OK;
    }
}
