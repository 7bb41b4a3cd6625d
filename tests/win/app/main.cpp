#include <windows.h>

#include "CWinApp.h"
#include "COleControlContainer.h"

#include <commctrl.h>
#include <gtest/gtest.h>

// The list view and the progress bar of the progress window need the common
// controls, which the program's entry point registers; the readme viewer
// needs the control container, which start-up installs.
int main(int argc, char** argv)
{
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    AfxEnableControlContainer(&COleControlContainer::Instance());
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
