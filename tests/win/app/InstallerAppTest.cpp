#include <windows.h>

#include "CWnd.h"
#include "InstallerApp.h"
#include "ModalBoxPresser.h"
#include "resource.h"

#include <gtest/gtest.h>

namespace {

// The program's whole life: the main window runs modally as the application's
// main window, and when it closes there is nothing left to run.
TEST(InstallerAppTest, RunsTheMainWindowAndEndsWhenItCloses)
{
    CInstallerApp app;
    std::vector<HWND> mainWindows;
    ModalBoxPresser presser([&mainWindows](HWND window) {
        CWnd* main = AfxGetMainWnd();
        mainWindows.push_back(main ? main->m_hWnd : nullptr);
        ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_CLOSE, BN_CLICKED), 0);
    });

    EXPECT_FALSE(app.InitInstance());

    ASSERT_EQ(presser.Boxes().size(), 1u);
    EXPECT_EQ(presser.Boxes()[0].caption, "NaVU Installer");
    ASSERT_EQ(mainWindows.size(), 1u);
    EXPECT_NE(mainWindows[0], nullptr);
    EXPECT_FALSE(::IsWindow(mainWindows[0]));
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST(InstallerAppTest, TheHelpCommandReachesTheApplicationQuietly)
{
    CInstallerApp app;
    LRESULT result = 1;
    EXPECT_TRUE(app.OnCmdMsg(WM_COMMAND, MAKEWPARAM(0xE146, 0), 0, &result)); // ID_HELP
    EXPECT_EQ(result, 0);
}

} // namespace
