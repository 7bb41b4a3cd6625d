#pragma once

#include <windows.h>

class CGdiObject;
class CPalette;

// Selects a GDI object into a context for the life of the selection and puts
// the previous one back.
class CObjectSelection {
public:
    CObjectSelection(HDC hDC, HGDIOBJ hObject);
    CObjectSelection(HDC hDC, const CGdiObject& object);
    ~CObjectSelection();
    CObjectSelection(const CObjectSelection&) = delete;
    CObjectSelection& operator=(const CObjectSelection&) = delete;

    HGDIOBJ Previous() const { return m_hPrevious; }

private:
    HDC m_hDC;
    HGDIOBJ m_hPrevious;
};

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
