/*
 * Adds constructors and member-wise equality to SIZE, so a CSize compares with any SIZE.
 */
#pragma once

#include <windows.h>

struct CSize : SIZE {
    CSize() : SIZE{0, 0} {}
    CSize(int initCX, int initCY) : SIZE{initCX, initCY} {}
    CSize(const SIZE& size) : SIZE(size) {}

    bool operator==(const SIZE& other) const { return cx == other.cx && cy == other.cy; }
    bool operator!=(const SIZE& other) const { return !(*this == other); }
};
