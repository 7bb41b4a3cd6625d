#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string>

// Keeps a web browser control on the page of one local file: the events sink
// (DWebBrowserEvents2) that cancels every navigation elsewhere (a link
// clicked, a frame, a redirect), every new window and every download. The
// program runs with administrator rights; a page it reaches by a link could
// be anyone's. A link the player clicks therefore opens nowhere: the
// program's default browser would start with those rights too.
//
// A COM object that the control holds once it is connected, and lets go of
// with its connection points.
class CBrowserGuard final : public IDispatch {
public:
    // Connects a guard for the file at `path` (a full path) to control's
    // events; false when the control has no such events.
    static bool Attach(IUnknown* control, const std::wstring& path);

    // Whether url names the file at path: a file: address as the program
    // writes it (file://C:\...) or as Windows spells it (file:///C:/..., with
    // %XX escapes), or the path itself as Wine reports it; in any letter
    // case, a #fragment aside.
    static bool NamesFile(const std::wstring& url, const std::wstring& path);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch: the events
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                            DISPID* rgDispId) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                     UINT* puArgErr) override;

    explicit CBrowserGuard(std::wstring path); // with one reference, the creator's
    CBrowserGuard(const CBrowserGuard&) = delete;
    CBrowserGuard& operator=(const CBrowserGuard&) = delete;

    // The events' interface id, DIID_DWebBrowserEvents2.
    static const IID kEventsId;

private:
    ~CBrowserGuard() = default; // through Release only

    ULONG m_refs = 1;
    std::wstring m_path;
};
