/*
 * Answers an open shell folder picker. For an empty folder, Choose posts Cancel. Otherwise it
 * keeps the folder in thread-local state and starts a timer on the picker. On each tick, OnTick
 * compares the tree's selected item with the folder's last name. It presses OK on a match, or
 * Cancel after kMaxTicks ticks without one, and otherwise selects the folder again with
 * BFFM_SETSELECTIONA.
 */
#include "FolderPicker.h"

#include <commctrl.h>
#include <shlobj.h>

namespace {

constexpr UINT_PTR kTimerId = 0x7E57;
constexpr UINT kTickMs = 20;
constexpr int kMaxTicks = 500; // 10 s, then Cancel: the test fails on the result, it does not hang

// One picker is open at a time: it is modal to the test's thread.
thread_local std::string t_folder;
thread_local int t_ticks = 0;

std::string LastName(const std::string& folder)
{
    // With no backslash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // kept.
    return folder.substr(folder.find_last_of('\\') + 1);
}

} // namespace

void FolderPicker::Choose(HWND picker, const std::string& folder)
{
    if (folder.empty()) {
        ::PostMessageA(picker, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    t_folder = folder;
    t_ticks = 0;
    ::SetTimer(picker, kTimerId, kTickMs, &OnTick);
}

std::string FolderPicker::SelectedName(HWND picker, bool* expanded)
{
    const HWND tree = ::FindWindowExA(picker, nullptr, WC_TREEVIEWA, nullptr);
    const auto item = reinterpret_cast<HTREEITEM>(::SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (!tree || !item)
        return "";
    char text[MAX_PATH] = "";
    TVITEMA info = {};
    info.mask = TVIF_TEXT | TVIF_STATE;
    info.hItem = item;
    info.pszText = text;
    info.cchTextMax = sizeof text;
    info.stateMask = TVIS_EXPANDED;
    ::SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info));
    if (expanded)
        *expanded = (info.state & TVIS_EXPANDED) != 0;
    return text;
}

void CALLBACK FolderPicker::OnTick(HWND picker, UINT, UINT_PTR, DWORD)
{
    const bool shown = SelectedName(picker) == LastName(t_folder);
    // The match is tested first, so a match on any tick presses OK. With t_ticks reset to 0, the
    // 501st tick without a match presses Cancel.
    if (shown || ++t_ticks > kMaxTicks) {
        ::KillTimer(picker, kTimerId);
        ::PostMessageA(picker, WM_COMMAND, shown ? IDOK : IDCANCEL, 0);
        return;
    }
    ::SendMessageA(picker, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(t_folder.c_str()));
}
