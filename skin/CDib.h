#pragma once

#include <windows.h>

#include <vfw.h>

#include "CGdiObject.h"
#include "CPalette.h"

class CDC;

// A picture held as a DIB section, with a logical palette made for it when it
// is attached: its own colour table, or a halftone palette for pictures of
// more than 8 bits per pixel. Draws itself through DrawDib or by a blit.
class CDib : public CGdiObject {
    DECLARE_DYNAMIC(CDib)
public:
    CDib();
    ~CDib() override; // DeleteObject

    // m_hObject (inherited) is the DIB section; null while the image is empty.
    BITMAP m_bm;         // the bitmap's description; all zero while empty
    CPalette m_palette;  // made for the bitmap by Attach; empty when none could be made
    HDRAWDIB m_hDrawDib; // opened by the first DrawDib draw, kept until DeleteObject

    // LoadImageA as a DIB section, then Attach.
    BOOL Load(HINSTANCE hInst, LPCSTR lpszResourceName);
    // Takes ownership of a DIB section. Does not release a bitmap the image
    // already holds: call DeleteObject first to replace one.
    BOOL Attach(HBITMAP hBitmap);
    // Releases palette, DrawDib handle and bitmap; FALSE when there was no bitmap.
    BOOL DeleteObject();

    // Rectangles in pDC's logical coordinates, right and bottom exclusive. No
    // source: the whole picture; no destination: the source's place and size.
    // pPalette null: m_palette. FALSE for an empty image.
    BOOL Draw(CDC* pDC, LPCRECT lpDest, LPCRECT lpSrc, BOOL bUseDrawDib, CPalette* pPalette, BOOL bForeground);

    BOOL BuildPalette(CPalette& palette); // palette must be empty
    // Copies up to nColors entries of the DIB section's colour table; the
    // number copied, 0 for a picture without one or an empty image.
    UINT GetColorTable(RGBQUAD* colorTab, UINT nColors);

private:
    BOOL DrawWithDrawDib(CDC* pDC, LPCRECT lpDest, LPCRECT lpSrc, BOOL bForeground);
};
