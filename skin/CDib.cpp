/*
 * Wraps a DIB section, loaded from resources or attached by handle, together with its BITMAP
 * description and a logical palette built at attach time. That palette comes from the section's
 * colour table, or is a halftone palette when the section has none. Draw selects that palette, or
 * one the caller passes, into the target DC and realizes it. It then draws either through DrawDib
 * or through DrawBitmap's blit. DeleteObject closes the DrawDib handle opened by the first DrawDib
 * draw, releases the palette and zeroes the description before releasing the bitmap, so the object
 * can take another picture afterwards.
 */
#include "CDib.h"

#include "CDC.h"
#include "CRect.h"
#include "CWindowDC.h"
#include "CObjectSelection.h"
#include "CPaletteSelection.h"
#include "CSystemDll.h"
#include "DrawBitmap.h"

#include <cstddef>
#include <vector>

IMPLEMENT_DYNAMIC(CDib, CGdiObject)

namespace {

// What DrawDib is given: the section's header and room for a full colour table.
struct DibHeader {
    // Copied from the section's DIBSECTION, so DrawDib gets the section's real header with the
    // colour table laid out right after it, as in a BITMAPINFO.
    BITMAPINFOHEADER header;
    // 256 entries is the most an 8-bit picture has; entries that GetColorTable does not fill stay
    // zero from the value-initialisation.
    RGBQUAD colors[256];
};

// DrawDib reads extents of -1 as the picture's own width and height.
const RECT kWholePicture = {0, 0, -1, -1};

// For pictures without a colour table; the halftone palette is built against the screen's DC.
BOOL AttachHalftonePalette(CPalette& palette)
{
    CWindowDC screen(nullptr);
    return palette.CreateHalftonePalette(&screen);
}

BOOL AttachPaletteOf(CPalette& palette, const RGBQUAD* colors, UINT count)
{
    // LOGPALETTE declares only one entry, so the block is sized from the entries' offset; 16
    // colours take that offset plus 16 times 4 bytes.
    std::vector<unsigned char> block(offsetof(LOGPALETTE, palPalEntry) + count * sizeof(PALETTEENTRY));
    auto* logPalette = reinterpret_cast<LOGPALETTE*>(block.data());
    logPalette->palVersion = 0x300;
    logPalette->palNumEntries = static_cast<WORD>(count);
    for (UINT i = 0; i < count; ++i) {
        // The flags byte of each entry stays 0.
        logPalette->palPalEntry[i] = {colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, 0};
    }
    return palette.CreatePalette(logPalette);
}

} // namespace

CDib::CDib() : m_bm{}, m_hDrawDib(nullptr) {}

CDib::~CDib()
{
    DeleteObject();
}

BOOL CDib::Load(HINSTANCE hInst, LPCSTR lpszResourceName)
{
    // LR_CREATEDIBSECTION keeps the pixels reachable through m_bm.bmBits, which DrawWithDrawDib
    // passes to DrawDib.
    HANDLE image = ::LoadImageA(hInst, lpszResourceName, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_DEFAULTSIZE);
    return Attach(static_cast<HBITMAP>(image));
}

BOOL CDib::Attach(HBITMAP hBitmap)
{
    if (!CGdiObject::Attach(hBitmap)) {
        return FALSE;
    }
    if (::GetObjectA(m_hObject, sizeof(m_bm), &m_bm) == 0) {
        return FALSE; // the handle stays ours: DeleteObject releases it
    }
    // A palette left from an earlier picture goes first, because BuildPalette needs an empty one.
    m_palette.DeleteObject();
    return BuildPalette(m_palette);
}

BOOL CDib::DeleteObject()
{
    // Each part is released even when no bitmap is held; zeroing m_bm afterwards makes the
    // description mark an empty image again.
    m_palette.DeleteObject();
    if (m_hDrawDib) {
        // Looked up in msvfw32 once and kept for every image; when it cannot be found, the handle
        // is only forgotten.
        static const auto close = AFX_SYSTEM_PROC(MsVfw32, DrawDibClose);
        if (close) {
            close(m_hDrawDib);
        }
        m_hDrawDib = nullptr;
    }
    m_bm = BITMAP{};
    return CGdiObject::DeleteObject();
}

BOOL CDib::Draw(CDC* pDC, LPCRECT lpDest, LPCRECT lpSrc, BOOL bUseDrawDib, CPalette* pPalette, BOOL bForeground)
{
    if (!m_hObject) {
        return FALSE;
    }
    // The caller's palette wins over the picture's own; the selection lives until Draw returns, so
    // it covers both ways of drawing.
    CPaletteSelection selection(pDC->m_hDC, pPalette ? *pPalette : m_palette, !bForeground);
    selection.Realize();
    if (bUseDrawDib) {
        return DrawWithDrawDib(pDC, lpDest, lpSrc, bForeground);
    }
    return DrawBitmap(pDC, *this, lpDest, lpSrc, SRCCOPY);
}

BOOL CDib::DrawWithDrawDib(CDC* pDC, LPCRECT lpDest, LPCRECT lpSrc, BOOL bForeground)
{
    // With no source the extents stay -1, and with no destination dest copies them, so both
    // Width() and Height() come out as -1, which DrawDib reads as the whole picture.
    const CRect source = lpSrc ? *lpSrc : kWholePicture;
    const CRect dest = lpDest ? CRect(*lpDest) : source;
    // Both are looked up once; without DrawDib the draw returns FALSE rather than falling back to
    // a blit.
    static const auto open = AFX_SYSTEM_PROC(MsVfw32, DrawDibOpen);
    static const auto draw = AFX_SYSTEM_PROC(MsVfw32, DrawDibDraw);
    if (!open || !draw) {
        return FALSE;
    }
    if (!m_hDrawDib) {
        m_hDrawDib = open();
    }
    DIBSECTION section{};
    ::GetObjectA(m_hObject, sizeof(section), &section);
    DibHeader info{};
    info.header = section.dsBmih;
    // Up to 256 entries follow the header; for a picture without a colour table none are copied
    // and the array stays zero.
    GetColorTable(info.colors, 256);
    return draw(m_hDrawDib, pDC->m_hDC, dest.left, dest.top, dest.Width(), dest.Height(), &info.header, m_bm.bmBits,
                source.left, source.top, source.Width(), source.Height(), bForeground ? 0 : DDF_BACKGROUNDPAL);
}

BOOL CDib::BuildPalette(CPalette& palette)
{
    std::vector<RGBQUAD> colors(256);
    // A picture of more than 8 bits per pixel has no colour table, so count is 0 and it gets the
    // halftone palette; an 8-bit picture's count, up to 256, sizes its own palette.
    const UINT count = GetColorTable(colors.data(), static_cast<UINT>(colors.size()));
    return count > 0 ? AttachPaletteOf(palette, colors.data(), count) : AttachHalftonePalette(palette);
}

UINT CDib::GetColorTable(RGBQUAD* colorTab, UINT nColors)
{
    CWindowDC screen(nullptr);
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    // GetDIBColorTable reads the bitmap selected into a DC, so the section is selected into a
    // memory DC compatible with the screen for the length of the call.
    CObjectSelection selection(memory.m_hDC, m_hObject);
    return ::GetDIBColorTable(memory.m_hDC, 0, nColors, colorTab);
}
