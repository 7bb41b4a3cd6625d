#include <windows.h>

#include "CCoolButton.h"
#include "CStaticBitmap.h"
#include "HookWndProc.h"
#include "CInstallerApp.h"
#include "CInstallerDlg.h"
#include "InstalledGame.h"
#include "ModalBoxes.h"
#include "ProgressRows.h"
#include "Texts.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

namespace {

CRect WindowRectOf(HWND window)
{
    CRect rect;
    ::GetWindowRect(window, &rect);
    return rect;
}

// The main window as the application runs it, but modeless, so that the test
// drives it with messages on its own thread.
class InstallerDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dlg.Create(IDD_INSTALLER_DIALOG));
        m_app.m_pMainWnd = &m_dlg;
    }
    void TearDown() override { m_dlg.DestroyWindow(); }

    HWND Main() const { return m_dlg.m_hWnd; }
    HWND Item(int id) const { return ::GetDlgItem(Main(), id); }
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageA(Main(), message, wParam, lParam);
    }
    void Mouse(UINT message, POINT point) const { Send(message, MK_LBUTTON, MAKELPARAM(point.x, point.y)); }
    // The main window and the progress windows are no boxes.
    ModalBoxes::IsOwnWindow OwnWindows() const
    {
        return [this](HWND window) { return window == Main() || WindowTextOf(window) == "Instalace..."; };
    }
    void ClickInstall() const
    {
        Send(WM_COMMAND, MAKEWPARAM(IDC_INSTALL, BN_CLICKED), reinterpret_cast<LPARAM>(Item(IDC_INSTALL)));
    }

    CInstallerApp m_app;
    CInstallerDlg m_dlg;
};

TEST_F(InstallerDlgTest, InitialisationBuildsTheSkin)
{
    EXPECT_TRUE(::IsWindowVisible(Main()));
    EXPECT_EQ(WindowTextOf(Main()), "NaVU Installer");
    const HICON icon = ::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME));
    EXPECT_EQ(reinterpret_cast<HICON>(Send(WM_GETICON, ICON_BIG)), icon);
    EXPECT_EQ(reinterpret_cast<HICON>(Send(WM_GETICON, ICON_SMALL)), icon);
    EXPECT_EQ(reinterpret_cast<HICON>(Send(WM_QUERYDRAGICON)), icon);

    // The palette handler sits in front of the class library's procedure.
    EXPECT_EQ(reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(Main(), GWLP_WNDPROC)), &HookWndProc);
    CWnd* background = CWnd::FromHandlePermanent(Item(IDC_BACKGROUND));
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(background->IsKindOf(RUNTIME_CLASS(CStaticBitmap)));
    for (int id : {IDC_INSTALL, IDC_ABOUT_TRANSLATION, IDC_CLOSE}) {
        CWnd* button = CWnd::FromHandlePermanent(Item(id));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_TRUE(button->IsKindOf(RUNTIME_CLASS(CCoolButton))) << id;
        EXPECT_EQ(WindowRectOf(Item(id)).Size(), CSize(89, 25)) << id;
    }

    // Wine gives a window without WS_SYSMENU no system menu; Windows does.
    if (HMENU sysMenu = ::GetSystemMenu(Main(), FALSE)) {
        char text[64] = {};
        ::GetMenuStringA(sysMenu, IDM_ABOUTBOX, text, sizeof text, MF_BYCOMMAND);
        EXPECT_STREQ(text, "&About navu...");
    }
}

struct DragCase {
    const char* name;
    POINT press;
    std::vector<POINT> moves;
    POINT offset; // how far the window has moved after the moves
};

void PrintTo(const DragCase& drag, std::ostream* out)
{
    *out << drag.name;
}

class InstallerDlgDrag : public InstallerDlgTest, public testing::WithParamInterface<DragCase> {};

TEST_P(InstallerDlgDrag, MovesTheWindowByWhatTheCursorMoved)
{
    const CRect before = WindowRectOf(Main());
    Mouse(WM_LBUTTONDOWN, GetParam().press);
    for (POINT move : GetParam().moves)
        Mouse(WM_MOUSEMOVE, move);

    CRect expected = before;
    expected.OffsetRect(GetParam().offset.x, GetParam().offset.y);
    EXPECT_EQ(WindowRectOf(Main()), expected);
    Mouse(WM_LBUTTONUP, GetParam().moves.back());
}

// Client coordinates; the moves are sent as they come, so each one is measured
// against the window's latest place. A coordinate of exactly 0 moves nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerDlgDrag,
    testing::Values(DragCase{"FollowsTheCursor", {10, 10}, {{30, 25}}, {20, 15}},
                    DragCase{"FollowsItLeftAndUp", {10, 10}, {{-5, 8}}, {-15, -2}},
                    DragCase{"EveryMoveCounts", {10, 10}, {{30, 25}, {12, 9}}, {22, 14}},
                    DragCase{"AZeroCoordinateMovesNothing", {10, 10}, {{0, 40}, {40, 0}}, {0, 0}},
                    DragCase{"TheNextMoveMakesUpTheDistance", {10, 10}, {{0, 40}, {15, 12}}, {5, 2}},
                    DragCase{"OnTheLeftColumnOnlyLeavingItMoves", {0, 20}, {{0, 50}, {0, 70}, {3, 50}}, {3, 30}},
                    DragCase{"OnTheTopRowOnlyLeavingItMoves", {20, 0}, {{50, 0}, {50, 4}}, {30, 4}},
                    DragCase{"APressOutsideTheClientAreaStartsNoDrag", {-1, 5}, {{30, 30}}, {0, 0}}),
    [](const testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

TEST_F(InstallerDlgTest, TheWindowHoldsTheCaptureUntilTheRelease)
{
    const CRect before = WindowRectOf(Main());
    Mouse(WM_LBUTTONDOWN, {10, 10});
    EXPECT_EQ(::GetCapture(), Main());
    Mouse(WM_LBUTTONDOWN, {20, 20}); // a second press only moves the start
    Mouse(WM_MOUSEMOVE, {25, 30});
    CRect expected = before;
    expected.OffsetRect(5, 10);
    EXPECT_EQ(WindowRectOf(Main()), expected);

    Mouse(WM_LBUTTONUP, {-300, -300}); // released outside: the capture still brings it here
    EXPECT_EQ(::GetCapture(), nullptr);
    Mouse(WM_MOUSEMOVE, {60, 60});
    EXPECT_EQ(WindowRectOf(Main()), expected);
}

TEST_F(InstallerDlgTest, SystemCommandsSixteenToThirtyOneOpenTheAboutBox)
{
    for (UINT command : {16u, 17u, 31u}) {
        std::vector<std::pair<HWND, BOOL>> seen; // owner, main window enabled
        ModalBoxes presser(OwnWindows(), [&](HWND box) {
            seen.push_back({::GetWindow(box, GW_OWNER), ::IsWindowEnabled(Main())});
        });
        Send(WM_SYSCOMMAND, command);

        ASSERT_EQ(presser.Boxes().size(), 1u) << command;
        EXPECT_EQ(presser.Boxes()[0].caption, "About NaVU Installer");
        EXPECT_EQ(seen, (std::vector<std::pair<HWND, BOOL>>{{Main(), FALSE}}));
        EXPECT_TRUE(::IsWindowEnabled(Main()));
    }
}

TEST_F(InstallerDlgTest, OtherSystemCommandsBehaveAsUsual)
{
    ModalBoxes presser(OwnWindows());
    Send(WM_SYSCOMMAND, 32);
    Send(WM_SYSCOMMAND, 15);
    EXPECT_TRUE(presser.Boxes().empty());
    Send(WM_SYSCOMMAND, SC_MINIMIZE);
    EXPECT_TRUE(::IsIconic(Main()));
    Send(WM_SYSCOMMAND, SC_RESTORE);
    EXPECT_FALSE(::IsIconic(Main()));
    EXPECT_TRUE(presser.Boxes().empty());
}

TEST_F(InstallerDlgTest, EnterEscAndTheCloseBoxCloseTheAboutBox)
{
    for (int command : {IDOK, IDCANCEL}) {
        ModalBoxes presser(OwnWindows(), {}, command);
        Send(WM_SYSCOMMAND, IDM_ABOUTBOX);
        EXPECT_EQ(presser.Boxes().size(), 1u) << command;
        EXPECT_TRUE(::IsWindowEnabled(Main()));
    }
}

TEST_F(InstallerDlgTest, CloseEndsTheWindow)
{
    Send(WM_COMMAND, MAKEWPARAM(IDC_CLOSE, BN_CLICKED), reinterpret_cast<LPARAM>(Item(IDC_CLOSE)));
    EXPECT_EQ(m_dlg.m_hWnd, nullptr); // modeless here: destroyed where a modal run would end
}

// Install on a game in this prefix's registry, the patch in the current directory.
class InstallerDlgInstall : public InstallerDlgTest {
protected:
    void SetUp() override
    {
        if (!m_game.Usable())
            GTEST_SKIP() << "the game's registry key exists here already";
        InstallerDlgTest::SetUp();
    }

    // What the progress window looked like behind a run's message box.
    struct Behind {
        HWND progress = nullptr;
        CRect rect;
        std::string title;
        std::vector<ProgressRow> rows;
        BOOL mainEnabled = TRUE;
    };
    ModalBoxes::Inspect Recording(std::vector<Behind>& behind) const
    {
        return [&behind, this](HWND box) {
            const HWND progress = ::GetWindow(box, GW_OWNER);
            behind.push_back({progress, WindowRectOf(progress), WindowTextOf(progress), ProgressRowsOf(progress),
                              ::IsWindowEnabled(Main())});
        };
    }

    CInstalledGame m_game{CInstalledGame::PatchPlace::BesideProgram};
};

TEST_F(InstallerDlgInstall, SuccessDisablesInstallForGood)
{
    // Wherever the window has been dragged, the progress window opens centred over it.
    ::SetWindowPos(Main(), nullptr, 37, 21, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    std::vector<Behind> behind;
    ModalBoxes presser(OwnWindows(), Recording(behind));

    ClickInstall();

    ASSERT_EQ(presser.Boxes().size(), 1u);
    EXPECT_EQ(presser.Boxes()[0].caption, "Hotovo");
    EXPECT_EQ(presser.Boxes()[0].text, texts::kInstalled);
    ASSERT_EQ(behind.size(), 1u);
    EXPECT_EQ(behind[0].title, "Instalace...");
    EXPECT_EQ(behind[0].rows, RowsWithImages({1, 1, 1, 1}));
    EXPECT_FALSE(behind[0].mainEnabled);
    const CPoint mainCentre = WindowRectOf(Main()).CenterPoint();
    const CPoint progressCentre = behind[0].rect.CenterPoint();
    EXPECT_LE(std::abs(mainCentre.x - progressCentre.x), 1);
    EXPECT_LE(std::abs(mainCentre.y - progressCentre.y), 1);

    EXPECT_FALSE(::IsWindow(behind[0].progress));
    EXPECT_TRUE(::IsWindowEnabled(Main()));
    EXPECT_EQ(::GetActiveWindow(), Main());
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_INSTALL)));
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_ABOUT_TRANSLATION)));
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_CLOSE)));
    EXPECT_EQ(m_game.Folder().ReadArchive(CInstalledGame::kArchive), m_game.PatchedArchive());

    // The disabled button shows its face dimmed: grey all over, where the face is gold.
    ::RedrawWindow(Item(IDC_INSTALL), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = ::GetDC(Item(IDC_INSTALL));
    int coloured = 0;
    for (int y = 0; y < 25; y += 3)
        for (int x = 0; x < 89; x += 4) {
            const COLORREF pixel = ::GetPixel(dc, x, y);
            coloured += GetRValue(pixel) != GetGValue(pixel) || GetGValue(pixel) != GetBValue(pixel);
        }
    ::ReleaseDC(Item(IDC_INSTALL), dc);
    EXPECT_EQ(coloured, 0);
}

// Enter on a focused picture button presses that button, not the dialog's OK.
TEST_F(InstallerDlgInstall, EnterPressesTheFocusedButton)
{
    std::vector<Behind> behind;
    ModalBoxes presser(OwnWindows(), Recording(behind));
    const auto pressEnterOn = [this](int id) {
        ::SetFocus(Item(id));
        MSG enter = {Item(id), WM_KEYDOWN, VK_RETURN, MAKELPARAM(1, ::MapVirtualKeyA(VK_RETURN, MAPVK_VK_TO_VSC)),
                     0,        {}};
        return ::IsDialogMessageA(Main(), &enter);
    };
    EXPECT_TRUE(pressEnterOn(IDC_ABOUT_TRANSLATION));
    ASSERT_EQ(presser.Boxes().size(), 1u);
    EXPECT_EQ(presser.Boxes()[0].caption.rfind("O p", 0), 0u) << "the readme viewer";
    ASSERT_NE(m_dlg.m_hWnd, nullptr);

    EXPECT_TRUE(pressEnterOn(IDC_INSTALL));
    ASSERT_EQ(presser.Boxes().size(), 2u);
    EXPECT_EQ(presser.Boxes()[1].caption, "Hotovo");
    EXPECT_EQ(m_game.Folder().ReadArchive(CInstalledGame::kArchive), m_game.PatchedArchive());
    ASSERT_NE(m_dlg.m_hWnd, nullptr);

    EXPECT_TRUE(pressEnterOn(IDC_CLOSE));
    EXPECT_EQ(m_dlg.m_hWnd, nullptr);
}

// The pressed Install button had the focus, and a disabled window loses it:
// the keyboard must still reach the window, so that Esc closes it.
TEST_F(InstallerDlgInstall, TheKeyboardStillWorksAfterASuccess)
{
    ::SetFocus(Item(IDC_INSTALL));
    ModalBoxes presser(OwnWindows());
    ClickInstall();
    ASSERT_EQ(presser.Boxes().size(), 1u);

    const HWND focus = ::GetFocus();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(::GetParent(focus), Main());
    MSG escape = {focus, WM_KEYDOWN, VK_ESCAPE, MAKELPARAM(1, ::MapVirtualKeyA(VK_ESCAPE, MAPVK_VK_TO_VSC)), 0, {}};
    EXPECT_TRUE(::IsDialogMessageA(Main(), &escape));
    EXPECT_EQ(m_dlg.m_hWnd, nullptr); // modeless here: destroyed where a modal run would end
}

TEST_F(InstallerDlgInstall, AfterAFailureInstallStaysAndStartsAFreshRun)
{
    m_game.RemovePatch();
    std::vector<Behind> behind;
    ModalBoxes presser(OwnWindows(), Recording(behind));

    ClickInstall();
    ASSERT_EQ(presser.Boxes().size(), 1u);
    EXPECT_EQ(presser.Boxes()[0].caption, "Chyba");
    EXPECT_EQ(behind[0].rows, RowsWithImages({1, 2, 0, 0}));
    EXPECT_FALSE(::IsWindow(behind[0].progress));
    EXPECT_TRUE(::IsWindowEnabled(Main()));
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_INSTALL)));
    EXPECT_EQ(m_game.Folder().ReadArchive(CInstalledGame::kArchive), m_game.OriginalArchive());

    // An empty registry value, with no patch to judge a folder by, says the game was not found.
    m_game.SetAppPath("");
    ClickInstall();
    ASSERT_EQ(presser.Boxes().size(), 2u);
    EXPECT_EQ(presser.Boxes()[1].text, texts::kGameNotFound);
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_INSTALL)));

    // A new progress window reads the registry again and starts from Pending.
    m_game.SetAppPath(m_game.Folder().GameDir());
    m_game.WritePatch();
    ClickInstall();
    ASSERT_EQ(presser.Boxes().size(), 3u);
    EXPECT_EQ(presser.Boxes()[2].caption, "Hotovo");
    EXPECT_NE(behind[2].progress, nullptr);
    EXPECT_EQ(behind[2].rows, RowsWithImages({1, 1, 1, 1}));
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_INSTALL)));
}

} // namespace
