#pragma once

#include <windows.h>

#include "CSize.h"

class CDC;
class CGdiObject;

// Blits a bitmap into pDC: BitBlt when destination and source have the same
// size, else StretchBlt with COLORONCOLOR (which stays set on pDC). No source:
// the whole bitmap; no destination: the source's place and size.
BOOL DrawBitmap(CDC* pDC, const CGdiObject& bitmap, LPCRECT lpDest, LPCRECT lpSrc, DWORD dwRop);

// The bitmap's size as GDI reports it now; (0, 0) when it cannot be read.
CSize GetBitmapSize(const CGdiObject& bitmap);
