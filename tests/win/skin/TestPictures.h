#pragma once

#include <windows.h>

// The colours of skin_tests.rc's pictures, and of what lies under them.

// IDB_QUAD, row by row from the top.
constexpr int kQuadWidth = 4;
constexpr int kQuadHeight = 2;
constexpr COLORREF kQuad[kQuadHeight][kQuadWidth] = {
    {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 0)},
    {RGB(0, 200, 200), RGB(200, 0, 200), RGB(255, 255, 255), RGB(10, 20, 30)},
};

// The button faces: each one colour all over.
constexpr int kFaceWidth = 6;
constexpr int kFaceHeight = 4;
constexpr COLORREF kNormalFace = RGB(0xD4, 0xA0, 0x17);
constexpr COLORREF kPressedFace = RGB(0x70, 0x70, 0x70);
constexpr COLORREF kHoverFace = RGB(0xFF, 0x8C, 0x00);
// The disabled face made from the normal one: its brightness in grey, two thirds as bright.
constexpr int kDimmedGrey = (0xD4 * 30 + 0xA0 * 59 + 0x17 * 11) / 100 * 2 / 3;
constexpr COLORREF kDimmedNormalFace = RGB(kDimmedGrey, kDimmedGrey, kDimmedGrey);

// Painted where nothing of ours should draw: still there afterwards means
// nothing erased or painted that place.
constexpr COLORREF kMarker = RGB(0x12, 0x34, 0x56);
