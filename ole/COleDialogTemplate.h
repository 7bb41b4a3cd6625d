#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

// An ActiveX control of a dialog template: an item whose window class is a
// class id ("{8856F961-...}"), which the dialog manager cannot create.
struct OleControlItem {
    CLSID clsid;
    UINT id;
    DWORD style;
    RECT rect;         // dialog units
    std::size_t index; // place among the template's items: its Z order and tab order
};

// A copy of a dialog template (classic or extended) without its ActiveX
// controls, and those controls, for the container to make once the dialog
// exists. A template without such controls is used as it is.
class COleDialogTemplate {
public:
    explicit COleDialogTemplate(const DLGTEMPLATE* pTemplate);
    COleDialogTemplate(const COleDialogTemplate&) = delete;
    COleDialogTemplate& operator=(const COleDialogTemplate&) = delete;

    // The template to create the dialog from; valid while this object lives.
    const DLGTEMPLATE* Template() const;
    const std::vector<OleControlItem>& Controls() const { return m_controls; }

private:
    void CopyWithoutControls(const BYTE* source);

    const DLGTEMPLATE* m_original;
    std::vector<DWORD> m_copy; // DWORD elements: the items of a template are DWORD-aligned
    std::vector<OleControlItem> m_controls;
};
