#pragma once

#include "CObject.h"
#include "MessageMap.h"

// What has a message map: windows and the application object (which receives
// the commands that no dialog handles).
class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    // Searches this class's map, then its bases', for the message (for
    // WM_COMMAND: the notification code and id in wParam) and calls the handler.
    // FALSE when no entry matches; *pResult is then unchanged.
    BOOL OnCmdMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    // The application-wide wait cursor (through AfxGetApp; nothing without one).
    void BeginWaitCursor();
    void EndWaitCursor();

protected:
    static const MessageMap* GetThisMessageMap();
    virtual const MessageMap* GetMessageMap() const;
};
