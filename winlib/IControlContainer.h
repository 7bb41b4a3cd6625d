#pragma once

#include <windows.h>

class CDialog;

// Where ActiveX control containment plugs into CDialog. The dialog manager
// cannot make a control whose class is a class id, so a container takes such
// controls out of the template before the dialog is created and makes them
// when the dialog exists, before OnInitDialog binds them.
class IControlContainer {
public:
    // The template to create the dialog from: the one given, or a copy without
    // the ActiveX controls that stays valid until ReleaseTemplate.
    virtual const DLGTEMPLATE* PrepareTemplate(CDialog& dialog, const DLGTEMPLATE* pTemplate) = 0;
    // The dialog's window exists (m_hWnd set); OnInitDialog follows.
    virtual void CreateControls(CDialog& dialog) = 0;
    // Creation is over (successful or not): frees what PrepareTemplate made.
    virtual void ReleaseTemplate(CDialog& dialog, const DLGTEMPLATE* pPrepared) = 0;

protected:
    ~IControlContainer() = default;
};
