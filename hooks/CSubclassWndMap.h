#pragma once

#include "CMapPtrToPtr.h"

class CSubclassWnd;

// The process's one map from a hooked window to the newest hook of its chain
// (not owned). A window is a key exactly while it has a hook, and its
// procedure is then HookWndProc.
class CSubclassWndMap : public CMapPtrToPtr {
public:
    // Made on the first call (its pool growing ten entries at a time), freed at exit.
    static CSubclassWndMap& GetHookMap();

    // Puts the hook at the head of the window's chain; the first hook of a
    // window installs HookWndProc and keeps the window's own procedure.
    void Add(HWND hWnd, CSubclassWnd* pHook);
    // Takes the (hooked) hook out of its window's chain; the last one to leave
    // puts the window's own procedure back.
    void Remove(CSubclassWnd* pHook);
    // Unhooks every hook of the window, newest first.
    void RemoveAll(HWND hWnd);
    // The newest hook of the window, or null.
    CSubclassWnd* Lookup(HWND hWnd) const;

private:
    CSubclassWndMap();
};
