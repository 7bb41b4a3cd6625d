/*
 * Paints the owner's picture unscaled at the control's origin on each WM_PAINT, and releases the
 * picture once the window is destroyed.
 */
#include "CStaticBitmap.h"

#include "CPaintDC.h"

IMPLEMENT_DYNAMIC(CStaticBitmap, CStatic)

BEGIN_MESSAGE_MAP(CStaticBitmap, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CStaticBitmap::OnPaint()
{
    CPaintDC dc(this);
    m_dib.Draw(&dc, nullptr, nullptr, TRUE, nullptr, FALSE);
}

BOOL CStaticBitmap::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CStaticBitmap::PostNcDestroy()
{
    m_dib.DeleteObject();
}
