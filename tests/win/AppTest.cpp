/*
 * Tests CWinApp: the nesting wait cursor and how it answers WM_SETCURSOR, commands a dialog passes
 * on to the application's message map, AfxWinMain's handling of an exception from InitInstance,
 * and clearing m_pMainWnd when the main window is destroyed. Each test constructs its own
 * application object, which AfxGetApp then returns, so no state passes between tests.
 */
#include <windows.h>

#include "CDialog.h"
#include "CWinApp.h"
#include "ModalBoxPresser.h"
#include "TestResources.h"
#include "TestWindow.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Counts the ID_HELP commands that reach the application through its message map.
class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("winlib_tests") {}
    int helpCommands = 0;

protected:
    DECLARE_MESSAGE_MAP()
    void OnHelpCommand() { ++helpCommands; }
};

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
    ON_COMMAND(ID_HELP, &CTestApp::OnHelpCommand)
END_MESSAGE_MAP()

bool ShowsCursor(LPCSTR id)
{
    // Compares handles: LoadCursorA with no module returns a shared system cursor, so equal
    // handles mean that cursor is shown.
    return ::GetCursor() == ::LoadCursorA(nullptr, id);
}

TEST(AppTest, WaitCursorNestsAndEndsWithTheArrow)
{
    CTestApp app;
    EXPECT_EQ(&app, AfxGetApp());

    app.BeginWaitCursor();
    // Two begins need two ends: after one end the count is 1 and the wait cursor stays.
    app.BeginWaitCursor();
    EXPECT_TRUE(ShowsCursor(IDC_WAIT));
    app.EndWaitCursor();
    EXPECT_EQ(1, app.GetWaitCursorCount());
    EXPECT_TRUE(ShowsCursor(IDC_WAIT));

    // While it is on, a window of ours keeps it when asked for a cursor.
    TestWindow window;
    CWnd wnd;
    ASSERT_TRUE(wnd.SubclassWindow(window.Handle()));
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    // TRUE means the subclassed window handled WM_SETCURSOR by setting the wait cursor, so the
    // window procedure behind it never sees the message.
    EXPECT_EQ(TRUE, ::SendMessageA(window.Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(window.Handle()),
                                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    EXPECT_TRUE(ShowsCursor(IDC_WAIT));
    EXPECT_TRUE(window.ReceivedOf(WM_SETCURSOR).empty());

    app.EndWaitCursor();
    EXPECT_TRUE(ShowsCursor(IDC_ARROW));
    app.EndWaitCursor(); // one too many: the count stays at 0
    EXPECT_EQ(0, app.GetWaitCursorCount());
    ::SendMessageA(window.Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(window.Handle()),
                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(1u, window.ReceivedOf(WM_SETCURSOR).size());
}

TEST(AppTest, CommandsADialogLeavesGoToTheApplication)
{
    CTestApp app;
    CDialog dlg(IDD_PROBE);
    ASSERT_TRUE(dlg.Create(IDD_PROBE));

    // With lParam 0 the command comes from a menu or accelerator, not a control, so the dialog
    // passes it on to the application.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0);
    EXPECT_EQ(1, app.helpCommands);
    // A control's notification is the dialog's own business.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(ID_HELP, 0), reinterpret_cast<LPARAM>(dlg.m_hWnd));
    EXPECT_EQ(1, app.helpCommands);

    dlg.DestroyWindow();
}

class CFailingApp : public CWinApp {
public:
    CFailingApp() : CWinApp("winlib_tests") {}
    // Throws before any window exists, so only the guard around start-up can catch it.
    BOOL InitInstance() override { throw std::runtime_error("start-up"); }
};

// The entry point is guarded as the window procedures are: the box, and the
// program ends with 3.
TEST(AppTest, ExceptionFromStartUpIsShownAndEndsWithThree)
{
    CFailingApp app;
    ModalBoxPresser presser;
    char commandLine[] = "";

    // AfxWinMain catches the exception, shows one box with its text, returns 3 and leaves a
    // WM_QUIT posted.
    EXPECT_EQ(3, AfxWinMain(::GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL));

    ASSERT_EQ(1u, presser.Boxes().size());
    EXPECT_EQ("Chyba", presser.Boxes()[0].caption);
    EXPECT_NE(std::string::npos, presser.Boxes()[0].text.find("start-up")) << presser.Boxes()[0].text;
    MSG quit;
    EXPECT_TRUE(::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST(AppTest, MainWindowPointerIsClearedWhenItsWindowGoes)
{
    CTestApp app;
    TestWindow window;
    CWnd mainWnd;
    ASSERT_TRUE(mainWnd.SubclassWindow(window.Handle()));
    app.m_pMainWnd = &mainWnd;
    EXPECT_EQ(&mainWnd, AfxGetMainWnd());

    ::DestroyWindow(window.Handle());
    EXPECT_EQ(nullptr, app.m_pMainWnd);
}

} // namespace
