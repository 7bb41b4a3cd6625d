#pragma once

#include <windows.h>

#include "IControlContainer.h"
#include "COleDialogTemplate.h"

#include <memory>
#include <vector>

class CWnd;

// ActiveX control containment for the class library's dialogs: the controls
// of a template (items whose class is a class id) are taken out before the
// dialog manager sees it, and hosted in the dialog once it exists, at their
// template place and in their tab order, before OnInitDialog binds them.
// A control that cannot be made is left out. One object serves the program:
// AfxEnableControlContainer(&COleControlContainer::Instance()).
class COleControlContainer : public IControlContainer {
public:
    static COleControlContainer& Instance();

    const DLGTEMPLATE* PrepareTemplate(CDialog& dialog, const DLGTEMPLATE* pTemplate) override;
    void CreateControls(CDialog& dialog) override;
    void ReleaseTemplate(CDialog& dialog, const DLGTEMPLATE* pPrepared) override;

    // The class library's CWnd::CreateControl: hosts the control in
    // pParentWnd at rect (pixels), with its default state, and binds wnd to
    // the control's window. The window name would go to a caption property;
    // the controls hosted here have none, so it is not used.
    static BOOL CreateControl(CWnd& wnd, REFCLSID clsid, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                              CWnd* pParentWnd, UINT nID);

private:
    struct PreparedDialog {
        CDialog* dialog;
        std::unique_ptr<COleDialogTemplate> stripped;
    };

    std::vector<PreparedDialog> m_prepared; // dialogs being created, innermost last
};
