#include "HookWndProc.h"

#include "CMessageScope.h"
#include "CSubclassWnd.h"
#include "CSubclassWndMap.h"
#include "CallGuarded.h"

LRESULT CALLBACK HookWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Restores the outer message when this one is done, so an outer handler's
    // Default still passes on its own message after a nested SendMessage.
    CMessageScope scope(hWnd, message, wParam, lParam);
    return CallGuarded(LRESULT{0}, [&]() -> LRESULT {
        CSubclassWndMap& map = CSubclassWndMap::GetHookMap();
        CSubclassWnd* head = map.Lookup(hWnd);
        if (!head) {
            // Cannot happen while the procedure is ours; never follow a missing chain.
            return ::DefWindowProcA(hWnd, message, wParam, lParam);
        }
        if (message == WM_NCDESTROY) {
            WNDPROC ownProc = head->m_pOldWndProc;
            map.RemoveAll(hWnd);
            return ::CallWindowProcA(ownProc, hWnd, message, wParam, lParam);
        }
        return head->WindowProc(message, wParam, lParam);
    });
}
