/*
 * Dispatches messages through a chain of static message maps, the class's own first and then its
 * bases', and forwards wait-cursor requests to the application object when there is one.
 */
#include "CCmdTarget.h"

#include "CWinApp.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const MessageMap* CCmdTarget::GetThisMessageMap()
{
    // The entry with a null handler ends a scan; a null base ends the chain.
    static const MessageMapEntry entries[] = {{0, 0, 0, 0, nullptr}};
    static const MessageMap map = {nullptr, entries};
    return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

BOOL CCmdTarget::OnCmdMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    UINT code = 0;
    UINT id = 0;
    if (message == WM_COMMAND) {
        // For other messages code and id stay 0, so a matching entry needs code 0 and an id range
        // that includes 0.
        code = HIWORD(wParam);
        id = LOWORD(wParam);
    }
    // The derived map is searched first, so its entry wins over a base's entry for the same
    // message.
    for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* entry = map->entries; entry->handler; ++entry) {
            if (entry->message == message && entry->code == code && id >= entry->idFirst && id <= entry->idLast) {
                *pResult = entry->handler(this, wParam, lParam);
                return TRUE;
            }
        }
    }
    return FALSE;
}

void CCmdTarget::BeginWaitCursor()
{
    // Each begin adds one and each end takes one away, through DoWaitCursor.
    if (CWinApp* app = AfxGetApp()) {
        app->DoWaitCursor(1);
    }
}

void CCmdTarget::EndWaitCursor()
{
    if (CWinApp* app = AfxGetApp()) {
        app->DoWaitCursor(-1);
    }
}
