#pragma once

#include <windows.h>

#include <string>

// Drives one open shell folder picker as a player does: selects a folder and
// presses OK only once the picker's tree shows that folder selected, or
// presses Cancel. Wine's picker may not have taken a selection made as it
// opens, and OK then returns the Desktop: a timer on the picker selects again
// on every tick until the tree shows the folder.
class FolderPicker {
public:
    // folder: as the picker names it, with no trailing backslash; empty: Cancel.
    static void Choose(HWND picker, const std::string& folder);

    // The text of the tree's selected item, or "" with none; with expanded,
    // whether that item shows its children.
    static std::string SelectedName(HWND picker, bool* expanded = nullptr);

private:
    static void CALLBACK OnTick(HWND picker, UINT message, UINT_PTR id, DWORD time);
};
