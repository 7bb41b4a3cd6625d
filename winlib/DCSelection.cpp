/*
 * Scoped selections into a device context: each constructor selects the object or palette and
 * keeps what it replaced, and each destructor selects that back.
 */
#include "DCSelection.h"

#include "CGdiObject.h"
#include "CPalette.h"

// A null object selects nothing and leaves m_hPrevious null, so the destructor restores nothing; a
// failed SelectObject returning null has the same effect.
CObjectSelection::CObjectSelection(HDC hDC, HGDIOBJ hObject)
    : m_hDC(hDC), m_hPrevious(hObject ? ::SelectObject(hDC, hObject) : nullptr)
{
}

CObjectSelection::CObjectSelection(HDC hDC, const CGdiObject& object) : CObjectSelection(hDC, object.m_hObject) {}

CObjectSelection::~CObjectSelection()
{
    if (m_hPrevious) {
        ::SelectObject(m_hDC, m_hPrevious);
    }
}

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
    // The previous palette goes back as a background palette, whatever bForceBackground was.
    if (m_hPrevious) {
        ::SelectPalette(m_hDC, m_hPrevious, TRUE);
    }
}

UINT CPaletteSelection::Realize() const { return ::RealizePalette(m_hDC); }
