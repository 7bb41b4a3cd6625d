#pragma once

#include <windows.h>

class CWnd;

// The context of one data exchange between a dialog and its members.
class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    BOOL m_bSaveAndValidate; // TRUE: from the controls to the members
    CWnd* m_pDlgWnd;
};

// Binds the dialog's control nIDC to rControl by subclassing it, the first
// time only (a control object already bound is left as it is).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
