#pragma once

#include "CSubclassWnd.h"

class CPalette;
class CWnd;

// Keeps one logical palette realised for the hooked window: in the foreground
// when the window gets the focus or the system offers it the palette, in the
// background when another window has changed the system palette. The owner
// sets m_pPalette, then hooks the window.
class CPalMsgHandler : public CSubclassWnd {
    DECLARE_DYNAMIC(CPalMsgHandler)
public:
    CPalMsgHandler() = default;

    // Realises m_pPalette in the hooked window's client area and repaints it
    // (without erasing) when entries were remapped. The number remapped
    // (RealizePalette's result, negative on failure); 0 without a palette.
    virtual int DoRealizePalette(BOOL bForeground);

    // Not owned. It belongs to the owner's image and may lose its handle while
    // still hooked; nothing is done with an empty one.
    CPalette* m_pPalette = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual void OnPaletteChanged(CWnd* pFocusWnd);
    virtual BOOL OnQueryNewPalette(); // always TRUE
    virtual void OnSetFocus(CWnd* pOldWnd);
};
