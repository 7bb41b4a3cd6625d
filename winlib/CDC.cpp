/*
 * Wraps an HDC, binding each handle to one CDC in the thread's m_dcs through CHandleBinding;
 * FromHandle returns the bound object, or one made by MakeTemporaryDC for an unbound handle.
 * Attach and Detach keep m_hAttribDC in step with m_hDC. Destruction deletes any context still
 * attached, so a GetDC context must first be given back with ReleaseWindowDC, which detaches it,
 * as CClientDC does.
 */
#include "CDC.h"

#include "CGdiObject.h"
#include "CPalette.h"
#include "CHandleBinding.h"

IMPLEMENT_DYNAMIC(CDC, CObject)

namespace {

using DCBinding = CHandleBinding<&CThreadState::m_dcs, &CDC::m_hDC>;

// The object for an unbound handle, with the attribute context set to the same handle as Attach
// would set it.
CDC* MakeTemporaryDC(HDC hDC)
{
    CDC* dc = new CDC;
    dc->m_hDC = hDC;
    dc->m_hAttribDC = hDC;
    return dc;
}

} // namespace

CDC::~CDC()
{
    DeleteDC();
}

CDC* CDC::FromHandle(HDC hDC)
{
    return DCBinding::FromHandle(hDC, &MakeTemporaryDC);
}

BOOL CDC::Attach(HDC hDC)
{
    // A context can be handed out twice (GetDC of a window whose class owns
    // one): the latest object takes it over.
    if (!DCBinding::Attach(*this, hDC, false)) {
        // On a failed binding m_hAttribDC is left as it was.
        return FALSE;
    }
    m_hAttribDC = hDC;
    return TRUE;
}

HDC CDC::Detach()
{
    // Cleared first so that once detached the object holds neither handle.
    m_hAttribDC = nullptr;
    return DCBinding::Detach(*this);
}

void CDC::ReleaseWindowDC()
{
    // Detaching first leaves the object empty, so the later DeleteDC in the destructor finds
    // nothing to delete.
    if (HDC hDC = Detach()) {
        ::ReleaseDC(m_hWnd, hDC);
    }
}

BOOL CDC::CreateCompatibleDC(CDC* pDC)
{
    // A null pDC makes the context compatible with the screen.
    return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr));
}

BOOL CDC::DeleteDC()
{
    HDC hDC = Detach();
    // FALSE with nothing attached, so a second call, or the destructor after a detach, does
    // nothing.
    return hDC ? ::DeleteDC(hDC) : FALSE;
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject)
{
    // A null object or empty handle selects nothing and gives nullptr.
    if (!pObject || !pObject->m_hObject) {
        return nullptr;
    }
    // The previously selected object is returned wrapped through FromHandle.
    return CGdiObject::FromHandle(::SelectObject(m_hDC, pObject->m_hObject));
}

HGDIOBJ CDC::SelectObject(HGDIOBJ hObject)
{
    return ::SelectObject(m_hDC, hObject);
}

CPalette* CDC::SelectPalette(CPalette* pPalette, BOOL bForceBackground)
{
    if (!pPalette || !pPalette->m_hObject) {
        return nullptr;
    }
    return CPalette::FromHandle(::SelectPalette(m_hDC, static_cast<HPALETTE>(pPalette->m_hObject), bForceBackground));
}

UINT CDC::RealizePalette()
{
    return ::RealizePalette(m_hDC);
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop)
{
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop)
{
    return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, nSrcWidth,
                        nSrcHeight, dwRop);
}

int CDC::SetStretchBltMode(int nStretchMode)
{
    int old = 0;
    // The mode is set on m_hDC only when it differs from the attribute context, so a normal DC
    // gets one call; the old mode returned is the attribute context's when there is one.
    if (m_hDC != m_hAttribDC) {
        old = ::SetStretchBltMode(m_hDC, nStretchMode);
    }
    if (m_hAttribDC) {
        old = ::SetStretchBltMode(m_hAttribDC, nStretchMode);
    }
    return old;
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    // ETO_OPAQUE with no text fills the rectangle in the background colour; the old colour is then
    // put back.
    COLORREF old = ::SetBkColor(m_hDC, clr);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    // Width and height become edges: (0, 0, 8, 4) gives {0, 0, 8, 4}.
    RECT rect = {x, y, x + cx, y + cy};
    FillSolidRect(&rect, clr);
}

BOOL CDC::DrawIcon(int x, int y, HICON hIcon)
{
    return ::DrawIcon(m_hDC, x, y, hIcon);
}

int CDC::GetDeviceCaps(int nIndex) const
{
    // Capabilities are read from the attribute context, not from m_hDC.
    return ::GetDeviceCaps(m_hAttribDC, nIndex);
}

COLORREF CDC::GetPixel(int x, int y) const
{
    return ::GetPixel(m_hDC, x, y);
}
