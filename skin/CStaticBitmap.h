#pragma once

#include <windows.h>

#include "CDib.h"
#include "CStatic.h"

// A static control that paints m_dib at its natural size in its top-left
// corner, and nothing else: no background erase, so repaints never flicker.
class CStaticBitmap : public CStatic {
    DECLARE_DYNAMIC(CStaticBitmap)
public:
    CStaticBitmap() = default;

    CDib m_dib; // loaded by the owner; painted as it is at paint time

protected:
    DECLARE_MESSAGE_MAP()

    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void PostNcDestroy() override; // the window is gone: release the picture
};
