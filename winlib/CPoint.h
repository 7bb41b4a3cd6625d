/*
 * Adds constructors, arithmetic and comparisons to POINT; FromLParam reads the coordinates packed
 * into a mouse message.
 */
#pragma once

#include <windows.h>

// A POINT with constructors; from a mouse message's LPARAM the coordinates are signed.
struct CPoint : POINT {
    CPoint() : POINT{0, 0} {}
    CPoint(int initX, int initY) : POINT{initX, initY} {}
    CPoint(const POINT& pt) : POINT(pt) {}
    static CPoint FromLParam(LPARAM lParam)
    {
        // Each 16-bit half is sign-extended through short: lParam 0x0005FFFF gives (-1, 5), a
        // point left of the window while the mouse is captured.
        return CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    }

    CPoint operator+(const POINT& other) const { return CPoint(x + other.x, y + other.y); }
    CPoint operator-(const POINT& other) const { return CPoint(x - other.x, y - other.y); }
    bool operator==(const POINT& other) const { return x == other.x && y == other.y; }
    bool operator!=(const POINT& other) const { return !(*this == other); }
};
