#pragma once

#include <windows.h>

#include "CSubclassWnd.h"

class COleControlSite;

// One ActiveX control hosted in a window, for as long as that window lives:
// a hook on the window closes the control at its WM_DESTROY, while the
// control's own window (a child, destroyed after its parent's WM_DESTROY)
// still exists, and then deletes the host. OLE stays initialised on the
// thread while a host lives.
class COleControlHost : public CSubclassWnd {
public:
    // Makes the control in parent as COleControlSite::CreateControl does;
    // null when it cannot be made.
    static COleControlHost* Create(HWND parent, REFCLSID clsid, UINT id, DWORD style, const RECT& rect);
    // The host of a control's window, or null.
    static COleControlHost* FromControl(HWND control);

    COleControlSite& Site() const { return *m_site; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    COleControlHost();
    ~COleControlHost() override;

    HRESULT m_oleInitialized;
    COleControlSite* m_site; // one reference, ours
};
