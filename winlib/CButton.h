#pragma once

#include "CWnd.h"

// A push button. An owner-drawn one draws itself: the parent reflects
// WM_DRAWITEM to the object, which calls DrawItem.
class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct); // nothing by default
    UINT GetState() const;
    void SetState(BOOL bHighlight);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
