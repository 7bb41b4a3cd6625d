#include <windows.h>

#include "BrowserProbe.h"
#include "ModalRun.h"
#include "CWinApp.h"
#include "COleControlContainer.h"
#include "COleControlHost.h"
#include "COleControlSite.h"
#include "CReadmeDlg.h"
#include "resource.h"

#include <exdisp.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string CurrentDirectory()
{
    char directory[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, directory);
    return directory;
}

std::wstring ReadmeAddressIn(const std::string& directory)
{
    return L"file://" + Wide(directory) + L"\\readme.htm";
}

// Where the readme lies when the current directory has none: beside the program.
std::wstring ProgramsReadmeAddress()
{
    char program[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string folder = program;
    return ReadmeAddressIn(folder.substr(0, folder.find_last_of('\\')));
}

// Dispatches what arrives for about that many milliseconds.
void PumpMessagesFor(DWORD milliseconds)
{
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < milliseconds) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        ::Sleep(10);
    }
}

// Every test runs the viewer from a current directory of its choice and
// leaves the process's own one as it found it. The control container is
// installed as start-up installs it.
class ReadmeDlgTest : public ::testing::Test {
protected:
    void SetUp() override { AfxEnableControlContainer(&COleControlContainer::Instance()); }
    void TearDown() override { ::SetCurrentDirectoryA(m_started.c_str()); }

    std::string m_started = CurrentDirectory();
};

TEST_F(ReadmeDlgTest, OpensTemplate139WithTheBrowserControlAsItsOnlyChild)
{
    CReadmeDlg dlg;
    INT_PTR result = RunModal(dlg, [&dlg] {
        HWND browser = ::GetDlgItem(dlg.m_hWnd, IDC_BROWSER);
        ASSERT_NE(nullptr, browser);
        EXPECT_EQ("Shell Embedding", ClassNameOf(browser)); // Wine's browser control
        EXPECT_EQ(dlg.m_hWnd, ::GetParent(browser));
        EXPECT_TRUE(::IsWindowVisible(browser));
        EXPECT_EQ(browser, dlg.m_browser.m_hWnd);
        EXPECT_EQ(&dlg.m_browser, CWnd::FromHandlePermanent(browser));
        EXPECT_EQ(browser, ::GetWindow(dlg.m_hWnd, GW_CHILD));
        EXPECT_EQ(nullptr, ::GetWindow(browser, GW_HWNDNEXT));
        EXPECT_TRUE(dlg.GetStyle() & WS_THICKFRAME); // the template's sizing border
        EXPECT_TRUE(dlg.GetExStyle() & WS_EX_TOOLWINDOW);
    });
    EXPECT_EQ(IDCANCEL, result);
}

// The readme beside the program, whatever the current directory holds: a
// readme there may be anyone's.
TEST_F(ReadmeDlgTest, NavigatesToTheReadmeBesideTheProgramAlone)
{
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    // Spaces and Windows-1250 letters, and a page there, which is not taken.
    std::string unusual = std::string(temp) + "Čtěte mě, prosím";
    ::CreateDirectoryA(unusual.c_str(), nullptr);
    std::string page = unusual + "\\readme.htm";
    if (FILE* file = std::fopen(page.c_str(), "wb")) {
        std::fputs("<html><body><h1>Čeština</h1></body></html>", file);
        std::fclose(file);
    }

    for (const std::string& directory : {m_started, std::string("C:\\"), unusual}) {
        SCOPED_TRACE(directory);
        ASSERT_TRUE(::SetCurrentDirectoryA(directory.c_str()));
        CReadmeDlg dlg;
        std::wstring location;
        RunModal(dlg, [&] { location = LocationOf(dlg.m_browser.m_hWnd); });
        // Wine keeps the address as passed; Windows would show it canonicalised.
        EXPECT_EQ(ProgramsReadmeAddress(), location);
    }
    ::SetCurrentDirectoryA(m_started.c_str());
    ::DeleteFileA(page.c_str());
    ::RemoveDirectoryA(unusual.c_str());
}

// Once the readme is shown, the control goes nowhere else: another file, a
// web page, a script address. What a link in the page would ask is asked here
// through the control's own Navigate, which fires the same event.
TEST_F(ReadmeDlgTest, StaysOnTheReadme)
{
    CReadmeDlg dlg;
    RunModal(dlg, [&dlg] {
        ASSERT_EQ(ProgramsReadmeAddress(), LocationOf(dlg.m_browser.m_hWnd));
        for (const char* elsewhere :
             {"file://C:\\windows\\win.ini", "http://example.invalid/", "javascript:alert(1)", "about:blank"}) {
            SCOPED_TRACE(elsewhere);
            dlg.m_browser.Navigate(elsewhere, nullptr, nullptr, nullptr, nullptr);
            PumpMessagesFor(300); // a navigation may complete later
            EXPECT_EQ(ProgramsReadmeAddress(), LocationOf(dlg.m_browser.m_hWnd));
        }
    });
}

TEST_F(ReadmeDlgTest, BrowserFillsTheClientAreaAfterEveryChange)
{
    CReadmeDlg dlg;
    RunModal(dlg, [&dlg] {
        HWND browser = dlg.m_browser.m_hWnd;
        // The template makes the control one unit narrower than the window.
        EXPECT_EQ(ClientRectOf(dlg.m_hWnd), RectInParent(browser)) << "when shown";

        const SIZE sizes[] = {{300, 200}, {900, 700}, {120, 80}, {517, 413}};
        for (SIZE size : sizes) {
            ::SetWindowPos(dlg.m_hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            EXPECT_EQ(ClientRectOf(dlg.m_hWnd), RectInParent(browser)) << size.cx << " x " << size.cy;
        }
        ::MoveWindow(browser, 10, 10, 50, 50, TRUE); // a move alone puts it back too
        ::SetWindowPos(dlg.m_hWnd, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(ClientRectOf(dlg.m_hWnd), RectInParent(browser)) << "after a move";
    });
}

TEST_F(ReadmeDlgTest, EndsWithEscTheCloseBoxOrOk)
{
    struct Case {
        const char* how;
        void (*end)(HWND dialog);
        INT_PTR result;
    };
    const Case cases[] = {
        {"Esc", [](HWND dialog) { PressEscape(dialog); }, IDCANCEL},
        {"close box", [](HWND dialog) { ::PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }, IDCANCEL},
        {"OK", [](HWND dialog) { ::PostMessageA(dialog, WM_COMMAND, IDOK, 0); }, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        CReadmeDlg dlg;
        INT_PTR result = RunModal(
            dlg, [&] { c.end(dlg.m_hWnd); }, ThenPress::Nothing);
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(nullptr, dlg.m_hWnd);
        EXPECT_EQ(nullptr, dlg.m_browser.m_hWnd);
    }
}

TEST_F(ReadmeDlgTest, EachOpeningHostsAFreshControlAndLetsGoOfItAll)
{
    HWND earlier = nullptr;
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        CReadmeDlg dlg;
        COleControlSite* site = nullptr;
        IWebBrowser2* control = nullptr;
        HWND window = nullptr;
        RunModal(dlg, [&] {
            window = dlg.m_browser.m_hWnd;
            COleControlHost* host = COleControlHost::FromControl(window);
            ASSERT_NE(nullptr, host);
            site = &host->Site();
            site->AddRef();
            site->QueryControl(IID_IWebBrowser2, reinterpret_cast<void**>(&control));
            EXPECT_EQ(ProgramsReadmeAddress(), LocationOf(window));
        });
        ASSERT_NE(nullptr, site);
        EXPECT_NE(earlier, window);
        earlier = window;
        EXPECT_FALSE(::IsWindow(window)) << "the control's window goes with the dialog";
        EXPECT_EQ(nullptr, COleControlHost::FromControl(window));
        ASSERT_NE(nullptr, control);
        EXPECT_EQ(0u, control->Release()) << "the dialog kept a reference to the control";
        EXPECT_EQ(0u, site->Release()) << "the control or the dialog kept a reference to the site";
    }
    // Every OleInitialize of the viewer was undone: this one is the thread's first again.
    EXPECT_EQ(S_OK, ::OleInitialize(nullptr));
    ::OleUninitialize();
}

} // namespace
