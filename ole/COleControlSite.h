#pragma once

#include <windows.h>

#include <ole2.h>

#include <cstdarg>

// Parameter types of InvokeHelper, one byte each, as the class library spells
// them: a text (const char*, handed over as a BSTR) and a pointer to a VARIANT
// (VARIANT*, passed by reference; null passes a null reference).
#define VTS_BSTR "\x08"
#define VTS_WBSTR "\x1F" // a UTF-16 text (const wchar_t*), passed as a BSTR
#define VTS_PVARIANT "\x4C"

// Our end of one in-place ActiveX control: the client site, in-place site and
// frame that the control talks to, and the ambient properties it asks for
// (a web page's among them: text and pictures only, see the .cpp).
// The control's window is a child of the parent window given, placed by the
// site's rectangle. One object is both site and frame, so both answer
// GetWindow with the parent; the frame information names the parent's
// top-level window. The frame has no menus, tool space or accelerators.
//
// A COM object: made with one reference, the creator's; the control holds
// more while it is attached. Close detaches the control and releases every
// interface of it, after which only references that others still hold remain.
class COleControlSite final : public IOleClientSite,
                              public IOleInPlaceSite,
                              public IOleInPlaceFrame,
                              public IDispatch {
public:
    COleControlSite();
    COleControlSite(const COleControlSite&) = delete;
    COleControlSite& operator=(const COleControlSite&) = delete;

    // Creates the control from its class id with its default state and
    // activates it in place in parent at rect (pixels); its window gets the
    // id and the WS_VISIBLE, WS_DISABLED, WS_TABSTOP and WS_GROUP bits of
    // style. FALSE, with the control released, when any step fails.
    BOOL CreateControl(REFCLSID clsid, HWND parent, UINT id, DWORD style, const RECT& rect);
    void Close();

    HWND GetControlWindow() const { return m_controlWnd; }
    HRESULT QueryControl(REFIID riid, void** ppv) const; // E_FAIL without a control
    // Moves the control: its extent and position, which it applies to its window.
    void MoveControl(const RECT& rect);
    // Calls a method or reads a property of the control's IDispatch. Parameter
    // types: VTS_BSTR and VTS_PVARIANT; result types: VT_EMPTY (none wanted).
    HRESULT InvokeHelperV(DISPID dispid, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo,
                          va_list args);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override;
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) override;
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** ppContainer) override;
    HRESULT STDMETHODCALLTYPE ShowObject() override;
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL fShow) override;
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override;

    // IOleWindow, for both the in-place site and the frame
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* phwnd) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL fEnterMode) override;

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override;
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override;
    HRESULT STDMETHODCALLTYPE OnUIActivate() override;
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc,
                                               LPRECT lprcPosRect, LPRECT lprcClipRect,
                                               LPOLEINPLACEFRAMEINFO lpFrameInfo) override;
    HRESULT STDMETHODCALLTYPE Scroll(SIZE scrollExtant) override;
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL fUndoable) override;
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override;
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override;
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT lprcPosRect) override;

    // IOleInPlaceUIWindow and IOleInPlaceFrame
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT lprectBorder) override;
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS pborderwidths) override;
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS pborderwidths) override;
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* pActiveObject, LPCOLESTR pszObjName) override;
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU hmenuShared, LPOLEMENUGROUPWIDTHS lpMenuWidths) override;
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU hmenuShared, HOLEMENU holemenu, HWND hwndActiveObject) override;
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU hmenuShared) override;
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR pszStatusText) override;
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL fEnable) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG lpmsg, WORD wID) override; // TranslateAcceleratorA

    // IDispatch: the ambient properties, DISPID_AMBIENT_DLCONTROL among them
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                            DISPID* rgDispId) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                     UINT* puArgErr) override;

private:
    ~COleControlSite(); // through Release only
    HRESULT Activate(REFCLSID clsid);
    void SetExtentFromRect();

    ULONG m_refs = 1;
    HWND m_parent = nullptr;
    HWND m_controlWnd = nullptr;
    RECT m_rect = {0, 0, 0, 0}; // the control's place in the parent's client area
    IOleObject* m_object = nullptr;
    IOleInPlaceObject* m_inPlaceObject = nullptr;
};
