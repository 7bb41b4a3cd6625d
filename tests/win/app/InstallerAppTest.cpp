#include <windows.h>

#include "CWnd.h"
#include "CInstallerApp.h"
#include "ModalBoxPresser.h"
#include "CSingleInstance.h"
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
    EXPECT_TRUE(app.OnCmdMsg(WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0, &result));
    EXPECT_EQ(result, 0);
}

// A top-level window of the test's own, destroyed with the object.
class CTopWindow {
public:
    CTopWindow(const char* className, const char* caption)
        : m_hWnd(::CreateWindowExA(0, className, caption, WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, nullptr, nullptr,
                                   ::GetModuleHandleA(nullptr), nullptr))
    {
    }
    ~CTopWindow() { ::DestroyWindow(m_hWnd); }
    CTopWindow(const CTopWindow&) = delete;
    CTopWindow& operator=(const CTopWindow&) = delete;

    HWND m_hWnd;
};

// A second copy finds the first one's main window by its caption, brings it to
// the front and ends without a window of its own.
TEST(InstallerAppTest, ASecondCopyBringsTheFirstToTheFrontInstead)
{
    const CSingleInstance first;
    ASSERT_TRUE(first.IsFirst());
    const CTopWindow firstMain("#32770", CSingleInstance::s_szMainCaption);
    const CTopWindow elsewhere("#32770", "Elsewhere");
    ASSERT_TRUE(firstMain.m_hWnd != nullptr && elsewhere.m_hWnd != nullptr);
    ::SetForegroundWindow(elsewhere.m_hWnd);
    ASSERT_EQ(::GetForegroundWindow(), elsewhere.m_hWnd);

    CInstallerApp app;
    ModalBoxPresser presser(IDCANCEL);
    EXPECT_FALSE(app.InitInstance());

    EXPECT_TRUE(presser.Boxes().empty()) << "no window of its own";
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(::GetForegroundWindow(), firstMain.m_hWnd);
}

} // namespace
