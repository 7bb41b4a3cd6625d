/*
 * Implements the container side of one in-place ActiveX control. CreateControl records the parent
 * and rectangle, then Activate creates the object and takes it through client site, InitNew,
 * extent and in-place activation to obtain its window; Close undoes this in reverse. The control
 * calls back into this same object as client site, in-place site, frame and ambient-property
 * dispatch, all sharing m_rect as position, clip rectangle and source of the HIMETRIC extent.
 * InvokeHelperV packs variadic arguments into VARIANTs for one call on the control's IDispatch.
 * Reference counting lets the control hold the site between Activate and Close.
 */
#include <windows.h>

#include "COleControlSite.h"

#include <mshtmdid.h>
#include <olectl.h>

#include <cstring>
#include <vector>

namespace {

// HIMETRIC units are hundredths of a millimetre, 2540 to the inch.
constexpr int kHimetricPerInch = 2540;
// The first byte of each type string, so that switch cases compare against the same byte the
// caller's string holds.
constexpr BYTE kBstrParameter = VTS_BSTR[0];
constexpr BYTE kWideBstrParameter = VTS_WBSTR[0];
constexpr BYTE kVariantReferenceParameter = VTS_PVARIANT[0];

// An ANSI text as a BSTR: the text's bytes are in the program's code page.
BSTR AnsiToBstr(const char* text)
{
    // A null text becomes an empty BSTR rather than a null one, which the caller would take for an
    // allocation failure.
    if (!text) {
        text = "";
    }
    // For "abc" this gives 4. SysAllocStringLen then allocates 3 characters plus its own
    // terminator, and the second call writes all 4.
    int length = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0); // with the terminator
    BSTR result = ::SysAllocStringLen(nullptr, static_cast<UINT>(length - 1));
    if (result) {
        ::MultiByteToWideChar(CP_ACP, 0, text, -1, result, length);
    }
    return result;
}

// The arguments of one IDispatch call, last first as DISPPARAMS wants them;
// the texts made for the call are freed with it.
class DispatchArguments {
public:
    // Every argument starts as VT_EMPTY, so the destructor can clear slots that were never filled.
    explicit DispatchArguments(std::size_t count) : m_arguments(count) {}
    DispatchArguments(const DispatchArguments&) = delete;
    DispatchArguments& operator=(const DispatchArguments&) = delete;
    ~DispatchArguments()
    {
        for (VARIANTARG& argument : m_arguments) {
            ::VariantClear(&argument); // frees a BSTR; a reference is left alone
        }
    }

    // The n-th argument in the caller's order.
    VARIANTARG& operator[](std::size_t n) { return m_arguments[m_arguments.size() - 1 - n]; }
    // No named arguments; the array is already in reverse order, as DISPPARAMS expects.
    DISPPARAMS Params() { return {m_arguments.data(), nullptr, static_cast<UINT>(m_arguments.size()), 0}; }

private:
    std::vector<VARIANTARG> m_arguments; // value-initialised: VT_EMPTY
};

// The ambient properties that a control may ask of its site, as booleans.
bool AmbientBoolean(DISPID dispid, bool& value)
{
    // False for any other dispid, which Invoke reports as not supported.
    switch (dispid) {
    case DISPID_AMBIENT_USERMODE:
        value = true; // the program runs; nobody designs the dialog
        return true;
    case DISPID_AMBIENT_UIDEAD:
    case DISPID_AMBIENT_SHOWGRABHANDLES:
    case DISPID_AMBIENT_SHOWHATCHING:
        value = false;
        return true;
    default:
        return false;
    }
}

// The program runs with administrator rights: a page it shows may show text
// and pictures, nothing more. No script, Java or ActiveX control runs or is
// downloaded, no frame or behaviour is loaded, no page reloads itself
// elsewhere, and no dialog asks anything.
constexpr LONG kDownloadControl = DLCTL_DLIMAGES | DLCTL_NO_SCRIPTS | DLCTL_NO_JAVA | DLCTL_NO_RUNACTIVEXCTLS |
                                  DLCTL_NO_DLACTIVEXCTLS | DLCTL_NO_FRAMEDOWNLOAD | DLCTL_NO_BEHAVIORS |
                                  DLCTL_NO_CLIENTPULL | DLCTL_SILENT;

} // namespace

COleControlSite::COleControlSite() = default;

COleControlSite::~COleControlSite()
{
    // Releases whatever Close has not yet released when the last reference goes.
    Close();
}

BOOL COleControlSite::CreateControl(REFCLSID clsid, HWND parent, UINT id, DWORD style, const RECT& rect)
{
    // One control per site; a second call fails without touching the first control.
    if (m_object) {
        return FALSE;
    }
    m_parent = parent;
    m_rect = rect;
    // A control that activates but has no window is rejected and released, since the dialog needs
    // a window to place, number and tab through.
    if (FAILED(Activate(clsid)) || !m_controlWnd) {
        Close();
        return FALSE;
    }
    // The dialog finds its controls by id, and walks them by these two bits.
    constexpr DWORD kNavigationBits = WS_TABSTOP | WS_GROUP;
    // The control's own style bits are kept except the two navigation bits, which come from the
    // template.
    auto current = static_cast<DWORD>(::GetWindowLongPtrA(m_controlWnd, GWL_STYLE));
    ::SetWindowLongPtrA(m_controlWnd, GWL_STYLE, (current & ~kNavigationBits) | (style & kNavigationBits));
    ::SetWindowLongPtrA(m_controlWnd, GWLP_ID, static_cast<LONG_PTR>(id));
    if (style & WS_DISABLED) {
        ::EnableWindow(m_controlWnd, FALSE);
    }
    if (!(style & WS_VISIBLE)) {
        ::ShowWindow(m_controlWnd, SW_HIDE);
    }
    return TRUE;
}

// The order of steps follows the control's OLEMISC_SETCLIENTSITEFIRST bit. Such a control gets the
// site before InitNew so it can read ambient properties, DISPID_AMBIENT_DLCONTROL among them,
// while initialising; any other control gets it afterwards. Each failing step returns with the
// interfaces obtained so far still held; CreateControl's Close releases them.
HRESULT COleControlSite::Activate(REFCLSID clsid)
{
    HRESULT hr =
        ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, reinterpret_cast<void**>(&m_object));
    if (FAILED(hr)) {
        return hr;
    }
    DWORD misc = 0;
    // If GetMiscStatus fails, misc stays 0 and the site is set after InitNew.
    m_object->GetMiscStatus(DVASPECT_CONTENT, &misc);
    bool siteFirst = (misc & OLEMISC_SETCLIENTSITEFIRST) != 0;
    if (siteFirst && FAILED(hr = m_object->SetClientSite(this))) {
        return hr;
    }
    IPersistStreamInit* persist = nullptr;
    // A control without IPersistStreamInit simply starts without InitNew.
    if (SUCCEEDED(m_object->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)))) {
        hr = persist->InitNew();
        persist->Release();
        if (FAILED(hr)) {
            return hr;
        }
    }
    if (!siteFirst && FAILED(hr = m_object->SetClientSite(this))) {
        return hr;
    }
    // The extent is set before activation so the control sizes itself to m_rect from the start.
    SetExtentFromRect();
    // This object is the active site; the control makes its window in m_parent at m_rect.
    hr = m_object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, m_parent, &m_rect);
    if (FAILED(hr)) {
        return hr;
    }
    hr = m_object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&m_inPlaceObject));
    if (FAILED(hr)) {
        return hr;
    }
    // Fills m_controlWnd. CreateControl still checks it for null after a success.
    return m_inPlaceObject->GetWindow(&m_controlWnd);
}

void COleControlSite::Close()
{
    // In-place deactivation comes first, while the control still has its site to report to.
    if (m_inPlaceObject) {
        m_inPlaceObject->InPlaceDeactivate();
        m_inPlaceObject->Release();
        m_inPlaceObject = nullptr;
    }
    if (m_object) {
        // The control destroys its window and lets go of this site.
        m_object->Close(OLECLOSE_NOSAVE);
        // Drops the control's references to this site. This can bring the count to zero while the
        // destructor is running, which the guard in Release absorbs.
        m_object->SetClientSite(nullptr);
        m_object->Release();
        m_object = nullptr;
    }
    // Reset even without a control, so GetControlWindow is null after any Close.
    m_controlWnd = nullptr;
}

HRESULT COleControlSite::QueryControl(REFIID riid, void** ppv) const
{
    // Without a control, the out pointer is cleared and E_FAIL returned, as the declaration
    // states.
    if (!m_object) {
        *ppv = nullptr;
        return E_FAIL;
    }
    return m_object->QueryInterface(riid, ppv);
}

void COleControlSite::MoveControl(const RECT& rect)
{
    // Position and clip rectangle are both m_rect, so the control is never clipped inside its own
    // place.
    m_rect = rect;
    SetExtentFromRect();
    if (m_inPlaceObject) {
        m_inPlaceObject->SetObjectRects(&m_rect, &m_rect);
    }
}

void COleControlSite::SetExtentFromRect()
{
    HDC screen = ::GetDC(nullptr);
    // At 96 dots per inch, a 200-pixel width gives MulDiv(200, 2540, 96) = 5292 HIMETRIC, with
    // MulDiv rounding 5291.67 up.
    SIZEL extent = {::MulDiv(m_rect.right - m_rect.left, kHimetricPerInch, ::GetDeviceCaps(screen, LOGPIXELSX)),
                    ::MulDiv(m_rect.bottom - m_rect.top, kHimetricPerInch, ::GetDeviceCaps(screen, LOGPIXELSY))};
    ::ReleaseDC(nullptr, screen);
    // Before a control exists, the extent is computed and dropped.
    if (m_object) {
        m_object->SetExtent(DVASPECT_CONTENT, &extent);
    }
}

HRESULT COleControlSite::InvokeHelperV(DISPID dispid, WORD wFlags, VARTYPE vtRet, void*, const BYTE* pbParamInfo,
                                       va_list args)
{
    // Only calls that want no result are supported; pvRet is never written.
    if (vtRet != VT_EMPTY) {
        return DISP_E_BADVARTYPE;
    }
    // Each byte of the zero-terminated type string stands for one argument, taken from args in
    // that order.
    std::size_t count = std::strlen(reinterpret_cast<const char*>(pbParamInfo));
    DispatchArguments arguments(count);
    for (std::size_t n = 0; n < count; ++n) {
        // arguments[n] counts in the caller's order, so the first argument lands last in the
        // array.
        VARIANTARG& argument = arguments[n];
        switch (pbParamInfo[n]) {
        case kBstrParameter:
            V_VT(&argument) = VT_BSTR;
            V_BSTR(&argument) = AnsiToBstr(va_arg(args, const char*));
            // Returning early is enough: the destructor of arguments frees the BSTRs already made.
            if (!V_BSTR(&argument)) {
                return E_OUTOFMEMORY;
            }
            break;
        case kWideBstrParameter:
            V_VT(&argument) = VT_BSTR;
            V_BSTR(&argument) = ::SysAllocString(va_arg(args, const wchar_t*));
            if (!V_BSTR(&argument)) {
                return E_OUTOFMEMORY;
            }
            break;
        case kVariantReferenceParameter:
            V_VT(&argument) = VT_VARIANT | VT_BYREF;
            // Only the pointer is stored; a null VARIANT* passes a null reference and VariantClear
            // leaves a reference alone.
            V_VARIANTREF(&argument) = va_arg(args, VARIANT*);
            break;
        default:
            // An unknown type byte ends the call before the control is touched.
            return DISP_E_BADVARTYPE;
        }
    }
    IDispatch* dispatch = nullptr;
    // Fails with E_FAIL when no control exists, or with the control's own error when it has no
    // IDispatch.
    HRESULT hr = QueryControl(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    if (FAILED(hr)) {
        return hr;
    }
    DISPPARAMS params = arguments.Params();
    VARIANT result;
    ::VariantInit(&result);
    // A result is still received and then cleared, so whatever value a property get returns is
    // freed rather than leaked.
    hr = dispatch->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, wFlags, &params, &result, nullptr, nullptr);
    ::VariantClear(&result);
    dispatch->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE COleControlSite::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) {
        return E_POINTER;
    }
    // IUnknown maps to the IOleClientSite base, so every query for IUnknown gives the same pointer
    // and the object keeps one COM identity.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite)) {
        *ppv = static_cast<IOleClientSite*>(this);
    } else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceSite)) {
        *ppv = static_cast<IOleInPlaceSite*>(this);
    } else if (IsEqualIID(riid, IID_IOleInPlaceUIWindow) || IsEqualIID(riid, IID_IOleInPlaceFrame)) {
        *ppv = static_cast<IOleInPlaceFrame*>(this);
    } else if (IsEqualIID(riid, IID_IDispatch)) {
        *ppv = static_cast<IDispatch*>(this);
    } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Each interface handed out carries one reference for the caller.
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE COleControlSite::AddRef()
{
    return ++m_refs;
}

ULONG STDMETHODCALLTYPE COleControlSite::Release()
{
    ULONG refs = --m_refs;
    if (refs == 0) {
        m_refs = 1; // the destructor's Close may hand this out again: no second delete
        delete this;
    }
    return refs;
}

HRESULT STDMETHODCALLTYPE COleControlSite::SaveObject()
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE COleControlSite::GetMoniker(DWORD, DWORD, IMoniker** ppmk)
{
    if (ppmk) {
        *ppmk = nullptr;
    }
    return E_NOTIMPL;
}

// There is no container object, so the control cannot enumerate sibling controls through its site.
HRESULT STDMETHODCALLTYPE COleControlSite::GetContainer(IOleContainer** ppContainer)
{
    if (ppContainer) {
        *ppContainer = nullptr;
    }
    return E_NOINTERFACE;
}

// The control's window already lies in a visible dialog, so there is nothing to scroll or show.
HRESULT STDMETHODCALLTYPE COleControlSite::ShowObject()
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControlSite::OnShowWindow(BOOL)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControlSite::RequestNewObjectLayout()
{
    return E_NOTIMPL;
}

// The same parent is returned for the site and the frame; before CreateControl sets m_parent, the
// result is null with E_FAIL.
HRESULT STDMETHODCALLTYPE COleControlSite::GetWindow(HWND* phwnd)
{
    if (!phwnd) {
        return E_POINTER;
    }
    *phwnd = m_parent;
    return m_parent ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE COleControlSite::ContextSensitiveHelp(BOOL)
{
    return E_NOTIMPL;
}

// Every request to activate in place is accepted.
HRESULT STDMETHODCALLTYPE COleControlSite::CanInPlaceActivate()
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControlSite::OnInPlaceActivate()
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControlSite::OnUIActivate()
{
    return S_OK;
}

// The frame handed out is this object, with a reference for the caller.
HRESULT STDMETHODCALLTYPE COleControlSite::GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc,
                                                            LPRECT lprcPosRect, LPRECT lprcClipRect,
                                                            LPOLEINPLACEFRAMEINFO lpFrameInfo)
{
    if (!ppFrame || !ppDoc || !lprcPosRect || !lprcClipRect) {
        return E_POINTER;
    }
    *ppFrame = this;
    AddRef();
    *ppDoc = nullptr; // no document window between the control and the frame
    *lprcPosRect = m_rect;
    *lprcClipRect = m_rect;
    if (lpFrameInfo) {
        lpFrameInfo->fMDIApp = FALSE;
        // The top-level window of the parent serves as the frame window, for example the dialog
        // when the control sits directly in it.
        lpFrameInfo->hwndFrame = ::GetAncestor(m_parent, GA_ROOT);
        lpFrameInfo->haccel = nullptr;
        // The frame has no accelerator table for the control to translate against.
        lpFrameInfo->cAccelEntries = 0;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControlSite::Scroll(SIZE)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE COleControlSite::OnUIDeactivate(BOOL)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControlSite::OnInPlaceDeactivate()
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControlSite::DiscardUndoState()
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControlSite::DeactivateAndUndo()
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControlSite::OnPosRectChange(LPCRECT lprcPosRect)
{
    if (!lprcPosRect) {
        return E_POINTER;
    }
    MoveControl(*lprcPosRect); // the control asks for a place: it gets it
    return S_OK;
}

// The frame has no tool space, so the border calls refuse every request.
HRESULT STDMETHODCALLTYPE COleControlSite::GetBorder(LPRECT)
{
    return INPLACE_E_NOTOOLSPACE;
}

HRESULT STDMETHODCALLTYPE COleControlSite::RequestBorderSpace(LPCBORDERWIDTHS)
{
    return INPLACE_E_NOTOOLSPACE;
}

HRESULT STDMETHODCALLTYPE COleControlSite::SetBorderSpace(LPCBORDERWIDTHS)
{
    return INPLACE_E_NOTOOLSPACE;
}

// The active object is not kept, so the frame never forwards messages or resizes to it.
HRESULT STDMETHODCALLTYPE COleControlSite::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControlSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS)
{
    return E_NOTIMPL;
}

// The shared menu is accepted but never installed, since the frame has no menus.
HRESULT STDMETHODCALLTYPE COleControlSite::SetMenu(HMENU, HOLEMENU, HWND)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControlSite::RemoveMenus(HMENU)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE COleControlSite::SetStatusText(LPCOLESTR)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControlSite::EnableModeless(BOOL)
{
    return S_OK;
}

// S_FALSE: the frame has no accelerators, so the keystroke goes on to normal processing.
HRESULT STDMETHODCALLTYPE COleControlSite::TranslateAccelerator(LPMSG, WORD)
{
    return S_FALSE;
}

// No type information: a control must read the ambient properties by dispid.
HRESULT STDMETHODCALLTYPE COleControlSite::GetTypeInfoCount(UINT* pctinfo)
{
    if (!pctinfo) {
        return E_POINTER;
    }
    *pctinfo = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControlSite::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo)
{
    if (ppTInfo) {
        *ppTInfo = nullptr;
    }
    return E_NOTIMPL;
}

// Ambient properties have no names here, so every name lookup fails.
HRESULT STDMETHODCALLTYPE COleControlSite::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return DISP_E_UNKNOWNNAME;
}

// Answers only property gets. DISPID_AMBIENT_USERMODE gives VT_BOOL VARIANT_TRUE;
// DISPID_AMBIENT_DLCONTROL gives VT_I4 holding kDownloadControl; a put, or any dispid that
// AmbientBoolean does not know, gives DISP_E_MEMBERNOTFOUND.
HRESULT STDMETHODCALLTYPE COleControlSite::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS*,
                                                  VARIANT* pVarResult, EXCEPINFO*, UINT*)
{
    bool value = false;
    const bool isDownloadControl = dispIdMember == DISPID_AMBIENT_DLCONTROL;
    if (!(wFlags & DISPATCH_PROPERTYGET) || (!isDownloadControl && !AmbientBoolean(dispIdMember, value))) {
        return DISP_E_MEMBERNOTFOUND; // the control then uses its own default
    }
    if (!pVarResult) {
        return E_POINTER;
    }
    ::VariantInit(pVarResult);
    if (isDownloadControl) {
        V_VT(pVarResult) = VT_I4;
        V_I4(pVarResult) = kDownloadControl;
    } else {
        V_VT(pVarResult) = VT_BOOL;
        V_BOOL(pVarResult) = value ? VARIANT_TRUE : VARIANT_FALSE;
    }
    return S_OK;
}
