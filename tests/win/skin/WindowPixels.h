#pragma once

#include <windows.h>

// What a shown window has on the screen, read through its own device context.
COLORREF WindowPixel(HWND hWnd, int x, int y);
// Paints kMarker over the client rectangle without invalidating anything.
void PaintMarker(HWND hWnd);
