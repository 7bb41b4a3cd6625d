/*
 * Reads one pixel from, or paints kMarker over, a window through a GetDC context that is released
 * before returning.
 */
#include "WindowPixels.h"

#include "TestPictures.h"

COLORREF WindowPixel(HWND hWnd, int x, int y)
{
    HDC dc = ::GetDC(hWnd);
    COLORREF pixel = ::GetPixel(dc, x, y);
    ::ReleaseDC(hWnd, dc);
    return pixel;
}

void PaintMarker(HWND hWnd)
{
    RECT client;
    ::GetClientRect(hWnd, &client);
    HDC dc = ::GetDC(hWnd);
    // The brush is deleted once the fill is done.
    HBRUSH brush = ::CreateSolidBrush(kMarker);
    ::FillRect(dc, &client, brush);
    ::DeleteObject(brush);
    ::ReleaseDC(hWnd, dc);
}
