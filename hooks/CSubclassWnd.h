#pragma once

#include "CObject.h"

class CSubclassWndMap;

// A hook on one window: it sees the window's messages before the window's own
// procedure, without being a window object and without the window's class
// knowing. The hooks of one window form a chain, newest first; whatever a hook
// passes on goes to the next older one and finally to the procedure the window
// had before its first hook. A hook stays alive while hooked, or unhooks
// itself: the destructor does.
class CSubclassWnd : public CObject {
    DECLARE_DYNAMIC(CSubclassWnd)
public:
    CSubclassWnd() = default;
    ~CSubclassWnd() override;

    // A window: puts this (unhooked) hook at the head of the window's chain.
    // Null: takes this hook out of its chain; nothing when it is not hooked.
    // Always TRUE.
    BOOL HookWindow(HWND hWnd);

protected:
    // Handles one message of the hooked window. This version passes it on down
    // the chain; an override handles its messages and calls this for the rest.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The thread's current message, that is the one being handled, on down the
    // chain (this class's WindowProc, not the override).
    LRESULT Default();

    HWND m_hWnd = nullptr;           // null while not hooked
    WNDPROC m_pOldWndProc = nullptr; // the window's own procedure, the same in the whole chain
    CSubclassWnd* m_pNext = nullptr; // the next older hook, not owned; null for the oldest

private:
    friend class CSubclassWndMap;
    friend LRESULT CALLBACK HookWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
};
