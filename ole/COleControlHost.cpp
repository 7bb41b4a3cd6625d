/*
 * Keeps one ActiveX control alive for the lifetime of its parent window. Each host initialises
 * OLE, holds one reference to its site, and registers in a thread-wide list so FromControl can
 * find it by the control's window with a linear search. Create hooks the parent only after the
 * control exists. The hook deletes the host once the parent's WM_DESTROY has run, which
 * unregisters it, closes the control and balances OLE.
 */
#include <windows.h>

#include "COleControlHost.h"

#include "COleControlSite.h"

#include <algorithm>
#include <vector>

namespace {

// Every live host of the GUI thread, to find a control's site by its window.
std::vector<COleControlHost*>& LiveHosts()
{
    static std::vector<COleControlHost*> hosts;
    return hosts;
}

} // namespace

// The OleInitialize result is kept so that only a successful call, S_FALSE included, is balanced
// by OleUninitialize.
COleControlHost::COleControlHost() : m_oleInitialized(::OleInitialize(nullptr)), m_site(new COleControlSite)
{
    LiveHosts().push_back(this);
}

COleControlHost::~COleControlHost()
{
    std::vector<COleControlHost*>& hosts = LiveHosts();
    hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
    m_site->Close();
    m_site->Release();
    if (SUCCEEDED(m_oleInitialized)) {
        ::OleUninitialize();
    }
}

COleControlHost* COleControlHost::Create(HWND parent, REFCLSID clsid, UINT id, DWORD style, const RECT& rect)
{
    auto* host = new COleControlHost;
    // The host is deleted before any hook is set, so there is no subclassing to undo.
    if (!host->m_site->CreateControl(clsid, parent, id, style, rect)) {
        delete host;
        return nullptr;
    }
    host->HookWindow(parent);
    return host;
}

COleControlHost* COleControlHost::FromControl(HWND control)
{
    if (!control) {
        return nullptr;
    }
    for (COleControlHost* host : LiveHosts()) {
        if (host->m_site->GetControlWindow() == control) {
            return host;
        }
    }
    return nullptr;
}

LRESULT COleControlHost::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The parent's own WM_DESTROY handling runs first, while the control is still open.
    LRESULT result = CSubclassWnd::WindowProc(message, wParam, lParam);
    if (message == WM_DESTROY) {
        delete this; // closes the control and unhooks; nothing touches this afterwards
    }
    return result;
}
