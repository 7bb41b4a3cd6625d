/*
 * Draws any GDI bitmap by selecting it into a memory DC compatible with the target and blitting
 * from there; GetBitmapSize supplies the whole-picture rectangle when no source is given.
 */
#include "DrawBitmap.h"

#include "CDC.h"
#include "CGdiObject.h"
#include "CRect.h"
#include "CObjectSelection.h"

BOOL DrawBitmap(CDC* pDC, const CGdiObject& bitmap, LPCRECT lpDest, LPCRECT lpSrc, DWORD dwRop)
{
    const CRect source = lpSrc ? CRect(*lpSrc) : CRect(CPoint(0, 0), GetBitmapSize(bitmap));
    const CRect dest = lpDest ? CRect(*lpDest) : source;

    CDC memory;
    memory.CreateCompatibleDC(pDC);
    CObjectSelection selection(memory.m_hDC, bitmap);
    // Equal sizes, such as a 40x20 source into a 40x20 destination, take the plain BitBlt; any
    // other size stretches.
    if (dest.Size() == source.Size()) {
        return pDC->BitBlt(dest.left, dest.top, dest.Width(), dest.Height(), &memory, source.left, source.top, dwRop);
    }
    pDC->SetStretchBltMode(COLORONCOLOR);
    return pDC->StretchBlt(dest.left, dest.top, dest.Width(), dest.Height(), &memory, source.left, source.top,
                           source.Width(), source.Height(), dwRop);
}

CSize GetBitmapSize(const CGdiObject& bitmap)
{
    BITMAP bm{};
    if (!bitmap.m_hObject || ::GetObjectA(bitmap.m_hObject, sizeof(bm), &bm) == 0) {
        return CSize(0, 0);
    }
    return CSize(bm.bmWidth, bm.bmHeight);
}
