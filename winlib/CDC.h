#pragma once

#include "CObject.h"

class CGdiObject;
class CPalette;
class CWnd;

// A device context. m_hDC takes the output and m_hAttribDC is asked about the
// device; in every context here they are the same handle. The destructor
// deletes a context made by CreateCompatibleDC; the derived classes end
// painting or release what they took.
class CDC : public CObject {
    DECLARE_DYNAMIC(CDC)
public:
    CDC() = default;
    ~CDC() override;

    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    // The permanent object for the handle, else a temporary (see CWnd); null for null.
    static CDC* FromHandle(HDC hDC);

    BOOL Attach(HDC hDC);
    HDC Detach();
    BOOL CreateCompatibleDC(CDC* pDC); // pDC null: compatible with the screen
    BOOL DeleteDC();

    // Each returns what was selected before (a permanent object when one holds
    // that handle, else a temporary). Prefer CObjectSelection/CPaletteSelection,
    // which put it back.
    CGdiObject* SelectObject(CGdiObject* pObject);
    HGDIOBJ SelectObject(HGDIOBJ hObject);
    // An empty palette (or null) selects nothing and gives null.
    CPalette* SelectPalette(CPalette* pPalette, BOOL bForceBackground);
    UINT RealizePalette();

    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                    int nSrcHeight, DWORD dwRop);
    int SetStretchBltMode(int nStretchMode); // on both contexts; gives the old mode
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    BOOL DrawIcon(int x, int y, HICON hIcon);
    int GetDeviceCaps(int nIndex) const;
    COLORREF GetPixel(int x, int y) const;

protected:
    // Detaches a context that GetDC or GetWindowDC gave for m_hWnd and releases it.
    void ReleaseWindowDC();

    HWND m_hWnd = nullptr; // the window of CPaintDC, CClientDC and CWindowDC
};
