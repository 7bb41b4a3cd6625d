/*
 * Gives a memory DC with a 24-bit DIB section selected and filled with kMarker; the previous
 * bitmap goes back in before the section is deleted.
 */
#include "Canvas.h"

#include "TestPictures.h"

Canvas::Canvas(int width, int height) : m_width(width), m_height(height)
{
    BITMAPINFO info{};
    // A negative height makes the section top-down, so row 0 is the top row, as in kQuad.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    m_bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_dc.CreateCompatibleDC(nullptr);
    m_previous = ::SelectObject(m_dc.m_hDC, m_bitmap);
    m_dc.FillSolidRect(0, 0, width, height, kMarker);
}

// A bitmap still selected into a DC cannot be deleted, so the original is selected back first.
Canvas::~Canvas()
{
    ::SelectObject(m_dc.m_hDC, m_previous);
    ::DeleteObject(m_bitmap);
}

COLORREF Canvas::At(int x, int y) const
{
    return m_dc.GetPixel(x, y);
}
