#pragma once

#include <windows.h>

class CPalette;

// Selects a palette (as a background palette when forceBackground) for the life
// of the selection, then selects the previous one back as a background palette.
// An empty palette selects nothing.
class CPaletteSelection {
public:
    CPaletteSelection(HDC hDC, HPALETTE hPalette, BOOL bForceBackground);
    CPaletteSelection(HDC hDC, const CPalette& palette, BOOL bForceBackground);
    ~CPaletteSelection();
    CPaletteSelection(const CPaletteSelection&) = delete;
    CPaletteSelection& operator=(const CPaletteSelection&) = delete;

    HPALETTE Previous() const { return m_hPrevious; }
    UINT Realize() const; // RealizePalette on the context

private:
    HDC m_hDC;
    HPALETTE m_hPrevious;
};
