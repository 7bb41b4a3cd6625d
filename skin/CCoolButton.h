#pragma once

#include <windows.h>

#include "CButton.h"
#include "CDib.h"

// A push button drawn entirely from three pictures: normal, pressed and hover.
// It tracks the pointer itself, taking the mouse capture while the pointer is
// over it so that it sees the pointer leave. Clicks, focus and keys stay with
// the standard button underneath, except Enter, which presses the focused
// button; the caption is never drawn. A disabled button shows its normal face
// dimmed, and the keyboard focus shows as the hover face.
class CCoolButton : public CButton {
    DECLARE_DYNAMIC(CCoolButton)
public:
    CCoolButton();
    ~CCoolButton() override;

    // Loads the faces from the resource module and sizes the button to the
    // normal face, keeping its position and z-order.
    void LoadBitmaps(UINT nIDNormal, UINT nIDPressed, UINT nIDHover);

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    DECLARE_MESSAGE_MAP()

    void PreSubclassWindow() override;

    BOOL OnEraseBkgnd(CDC* pDC);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnEnable(BOOL bEnable);
    LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnChar(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
    LRESULT OnUpdateUIState(WPARAM wParam, LPARAM lParam);

    CDib m_dibNormal;
    CDib m_dibPressed;
    CDib m_dibHover;
    CDib m_dibDisabled;              // made from the normal face
    BOOL m_bPressed;                 // show the pressed face
    BOOL m_bButtonDown;              // the left button went down on this button and is still held
    BOOL m_bHover;                   // show the hover face (unless pressed)
    BOOL m_bCaptured;                // this button took the capture and has not released it
    BOOL m_bFocusCuesHidden = FALSE; // the mouse, not the keyboard, has been used in the window

private:
    CDib& FaceToShow(UINT itemState);
    void BuildDisabledFace();
    BOOL TrackInside(UINT nFlags);  // TRUE: redraw
    BOOL TrackOutside(UINT nFlags); // TRUE: redraw
    void Press();
    void TakeCapture();
    void DropCapture();
    void Redraw(); // at once, painting over the old face
};
