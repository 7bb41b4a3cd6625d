/*
 * Hosts ActiveX controls in dialogs in three calls keyed by the dialog object's address.
 * PrepareTemplate strips the control items from the template and keeps the stripped copy against
 * the dialog. CreateControls, once the window exists, hosts each stripped item at its pixel
 * rectangle and moves the control window back to its template place in the Z order.
 * ReleaseTemplate drops the record and with it the stripped copy, so the pointer handed to the
 * dialog manager stays valid only until then. CreateControl hosts a single control outside any
 * template.
 */
#include <windows.h>

#include "COleControlContainer.h"

#include "CDialog.h"
#include "COleControlHost.h"
#include "COleControlSite.h"

#include <algorithm>

namespace {

// The child of parent at position (0: top of the Z order), not counting except; null past the last.
HWND ChildAt(HWND parent, std::size_t position, HWND except)
{
    HWND child = ::GetWindow(parent, GW_CHILD);
    for (;;) {
        // The excepted window is skipped without using up a position, so the control being placed
        // never counts toward its own target. For children A, C (except), B and position 1: A
        // takes position 1 down to 0, C is skipped, and B is returned.
        if (child == except) {
            child = ::GetWindow(child, GW_HWNDNEXT);
            continue;
        }
        if (!child || position == 0) {
            return child;
        }
        --position;
        child = ::GetWindow(child, GW_HWNDNEXT);
    }
}

// The dialog manager makes controls in template order, each below the one before,
// which gives the tab order: a control made later goes back to its template place.
void PlaceInTabOrder(HWND dialog, HWND control, std::size_t index)
{
    // Index 0 goes to the top. Index 3 goes right after the third other child. If fewer children
    // exist than that, because earlier controls were left out or failed, ChildAt gives null and
    // the control goes to the bottom, that is, last in the tab order.
    HWND after = HWND_TOP;
    if (index > 0) {
        after = ChildAt(dialog, index - 1, control);
        if (!after) {
            after = HWND_BOTTOM;
        }
    }
    ::SetWindowPos(control, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

} // namespace

COleControlContainer& COleControlContainer::Instance()
{
    static COleControlContainer container;
    return container;
}

const DLGTEMPLATE* COleControlContainer::PrepareTemplate(CDialog& dialog, const DLGTEMPLATE* pTemplate)
{
    // A template without controls is passed through unrecorded; CreateControls then finds no
    // record and does nothing.
    auto stripped = std::make_unique<COleDialogTemplate>(pTemplate);
    if (stripped->Controls().empty()) {
        return pTemplate;
    }
    const DLGTEMPLATE* prepared = stripped->Template();
    // The pointer returned points into the stripped object, which moving the unique_ptr into the
    // vector does not relocate.
    m_prepared.push_back({&dialog, std::move(stripped)});
    return prepared;
}

void COleControlContainer::CreateControls(CDialog& dialog)
{
    auto prepared = std::find_if(m_prepared.begin(), m_prepared.end(),
                                 [&dialog](const PreparedDialog& p) { return p.dialog == &dialog; });
    if (prepared == m_prepared.end()) {
        return;
    }
    for (const OleControlItem& item : prepared->stripped->Controls()) {
        // Template rectangles are in dialog units; MapDialogRect turns them into pixels of this
        // dialog's font.
        RECT rect = item.rect;
        ::MapDialogRect(dialog.m_hWnd, &rect);
        // A control that cannot be made is skipped; later controls still go to their own template
        // index.
        if (COleControlHost* host = COleControlHost::Create(dialog.m_hWnd, item.clsid, item.id, item.style, rect)) {
            PlaceInTabOrder(dialog.m_hWnd, host->Site().GetControlWindow(), item.index);
        }
    }
}

void COleControlContainer::ReleaseTemplate(CDialog& dialog, const DLGTEMPLATE*)
{
    m_prepared.erase(std::remove_if(m_prepared.begin(), m_prepared.end(),
                                    [&dialog](const PreparedDialog& p) { return p.dialog == &dialog; }),
                     m_prepared.end());
}

BOOL COleControlContainer::CreateControl(CWnd& wnd, REFCLSID clsid, LPCSTR, DWORD dwStyle, const RECT& rect,
                                         CWnd* pParentWnd, UINT nID)
{
    // Refuses a missing parent window or a wnd already bound to a window.
    if (!pParentWnd || !pParentWnd->m_hWnd || wnd.m_hWnd) {
        return FALSE;
    }
    COleControlHost* host = COleControlHost::Create(pParentWnd->m_hWnd, clsid, nID, dwStyle, rect);
    // The host is not deleted here: its lifetime follows the parent window's WM_DESTROY.
    return host && wnd.SubclassWindow(host->Site().GetControlWindow());
}
