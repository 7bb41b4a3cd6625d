/*
 * Keeps each window's chain as a singly linked list whose head is the map's value for that window.
 * Adding links the new hook in front of the old head. Removing unlinks a hook from wherever it
 * sits. Only the removal of the last hook restores the window's procedure and drops the key.
 */
#include "CSubclassWndMap.h"

#include "CSubclassWnd.h"
#include "HookWndProc.h"

namespace {

constexpr INT_PTR kHookMapBlockSize = 10;

// On i686 SetWindowLongPtrA is exactly SetWindowLongA with GWL_WNDPROC.
WNDPROC ReplaceWindowProc(HWND hWnd, WNDPROC newProc)
{
    return reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(newProc)));
}

} // namespace

CSubclassWndMap::CSubclassWndMap() : CMapPtrToPtr(kHookMapBlockSize) {}

CSubclassWndMap& CSubclassWndMap::GetHookMap()
{
    static CSubclassWndMap map;
    return map;
}

void CSubclassWndMap::Add(HWND hWnd, CSubclassWnd* pHook)
{
    // The old head is read before SetAt replaces it; a null result marks the window's first hook.
    pHook->m_pNext = Lookup(hWnd);
    SetAt(hWnd, pHook);
    if (pHook->m_pNext) {
        pHook->m_pOldWndProc = pHook->m_pNext->m_pOldWndProc;
    } else {
        pHook->m_pOldWndProc = ReplaceWindowProc(hWnd, &HookWndProc);
    }
}

void CSubclassWndMap::Remove(CSubclassWnd* pHook)
{
    HWND hWnd = pHook->m_hWnd;
    CSubclassWnd* head = Lookup(hWnd);
    if (head == pHook) {
        if (pHook->m_pNext) {
            SetAt(hWnd, pHook->m_pNext);
        } else {
            RemoveKey(hWnd);
            ReplaceWindowProc(hWnd, pHook->m_pOldWndProc);
        }
        return;
    }
    CSubclassWnd* predecessor = head;
    // A hook that is not found in the chain leaves the chain unchanged.
    while (predecessor && predecessor->m_pNext != pHook) {
        predecessor = predecessor->m_pNext;
    }
    if (predecessor) {
        predecessor->m_pNext = pHook->m_pNext;
    }
}

void CSubclassWndMap::RemoveAll(HWND hWnd)
{
    // Each pass unhooks the current head, so the loop ends once the last hook has put the
    // procedure back and the key is gone.
    while (CSubclassWnd* head = Lookup(hWnd)) {
        head->HookWindow(nullptr);
    }
}

CSubclassWnd* CSubclassWndMap::Lookup(HWND hWnd) const
{
    void* head = nullptr;
    return CMapPtrToPtr::Lookup(hWnd, head) ? static_cast<CSubclassWnd*>(head) : nullptr;
}
