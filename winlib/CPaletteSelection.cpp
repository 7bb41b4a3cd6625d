/*
 * Selects a palette into a context in the constructor and selects the one it replaced back in the
 * destructor; the CPalette overload forwards its handle to the HPALETTE one.
 */
#include "CPaletteSelection.h"

#include "CPalette.h"

CPaletteSelection::CPaletteSelection(HDC hDC, HPALETTE hPalette, BOOL bForceBackground)
    : m_hDC(hDC), m_hPrevious(hPalette ? ::SelectPalette(hDC, hPalette, bForceBackground) : nullptr)
{
}

CPaletteSelection::CPaletteSelection(HDC hDC, const CPalette& palette, BOOL bForceBackground)
    : CPaletteSelection(hDC, static_cast<HPALETTE>(palette.m_hObject), bForceBackground)
{
}

CPaletteSelection::~CPaletteSelection()
{
    if (m_hPrevious) {
        ::SelectPalette(m_hDC, m_hPrevious, TRUE);
    }
}

UINT CPaletteSelection::Realize() const
{
    return ::RealizePalette(m_hDC);
}
