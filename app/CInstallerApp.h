#pragma once

#include "CWinApp.h"

// The application object: runs the main window modally and ends the program
// when it closes; every message is dispatched by a modal loop of a dialog. A
// second copy of the program brings the first one's window to the front and
// ends at once.
class CInstallerApp : public CWinApp {
public:
    CInstallerApp() = default; // the name comes from the executable's file name

    BOOL InitInstance() override; // always FALSE: there is no message loop of our own

protected:
    DECLARE_MESSAGE_MAP()
};
