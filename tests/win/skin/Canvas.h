#pragma once

#include <windows.h>

#include "CDC.h"

// A memory context holding a 24-bit top-down DIB section filled with kMarker:
// what is drawn into it can be read back exactly.
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    CDC& Dc() { return m_dc; }
    COLORREF At(int x, int y) const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    int m_width;
    int m_height;
    CDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_previous;
};
