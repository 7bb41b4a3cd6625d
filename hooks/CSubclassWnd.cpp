/*
 * Hooking and unhooking go through the process's hook map, which links this hook into the window's
 * chain and sets m_pNext and m_pOldWndProc. WindowProc and Default then use those two fields to
 * pass a message one hook further down.
 */
#include "CSubclassWnd.h"

#include "CMessageScope.h"
#include "CSubclassWndMap.h"

#include <cassert>

IMPLEMENT_DYNAMIC(CSubclassWnd, CObject)

CSubclassWnd::~CSubclassWnd()
{
    if (m_hWnd) {
        HookWindow(nullptr);
    }
}

BOOL CSubclassWnd::HookWindow(HWND hWnd)
{
    CSubclassWndMap& map = CSubclassWndMap::GetHookMap();
    if (hWnd) {
        assert(!m_hWnd && "HookWindow: this hook is on a window already; unhook it first");
        map.Add(hWnd, this);
        m_hWnd = hWnd;
    } else {
        if (m_hWnd) {
            map.Remove(this);
            // Cleared so that an unhooked hook keeps no procedure of a window it has left.
            m_pOldWndProc = nullptr;
        }
        m_hWnd = nullptr;
    }
    return TRUE;
}

LRESULT CSubclassWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pNext) {
        return m_pNext->WindowProc(message, wParam, lParam);
    }
    // A control's previous procedure may be an ANSI thunk: only CallWindowProcA calls it right.
    return ::CallWindowProcA(m_pOldWndProc, m_hWnd, message, wParam, lParam);
}

LRESULT CSubclassWnd::Default()
{
    const MSG current = GetThreadMessageRecord();
    return CSubclassWnd::WindowProc(current.message, current.wParam, current.lParam);
}
