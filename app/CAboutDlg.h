#pragma once

#include "CDialog.h"

// The About box of the system menu: the program's name, version, icon and
// credits, all in its template; OK, Enter, Esc and the close box end it.
class CAboutDlg : public CDialog {
public:
    CAboutDlg();

protected:
    void DoDataExchange(CDataExchange* pDX) override; // binds nothing
};
