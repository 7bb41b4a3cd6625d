#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

// The list view and the progress bar of the progress window need the common
// controls, which the program's entry point registers.
int main(int argc, char** argv)
{
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
