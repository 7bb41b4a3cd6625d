#include <windows.h>

#include "CInstallDlg.h"
#include "CallGuarded.h"
#include "FolderPicker.h"
#include "CInstallerApp.h"
#include "InstalledGame.h"
#include "ModalBoxPresser.h"
#include "ModalBoxes.h"
#include "ProgressRows.h"
#include "TestWindow.h"
#include "Texts.h"
#include "Win32System.h"
#include "resource.h"

#include <commctrl.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

constexpr int kPending = 0;
constexpr int kDone = 1;
constexpr int kFailed = 2;
constexpr int kRunning = 3;

// Counts the PBM_SETPOS messages that reach one window, through a subclass of
// it for the object's life, and makes each take `paintMs` longer, as a slow
// machine's repaint would; one at a time.
class PositionMessages {
public:
    explicit PositionMessages(HWND window, DWORD paintMs = 0) : m_window(window)
    {
        s_previous = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
        s_count = 0;
        s_paintMs = paintMs;
    }
    ~PositionMessages() { ::SetWindowLongPtrA(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_previous)); }
    PositionMessages(const PositionMessages&) = delete;
    PositionMessages& operator=(const PositionMessages&) = delete;

    int Count() const { return s_count; }

private:
    static LRESULT CALLBACK CountingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == PBM_SETPOS) {
            ++s_count;
            ::Sleep(s_paintMs);
        }
        return ::CallWindowProcA(s_previous, hWnd, message, wParam, lParam);
    }

    static inline WNDPROC s_previous = nullptr;
    static inline int s_count = 0;
    static inline DWORD s_paintMs = 0;
    HWND m_window;
};

// A progress window as the Install command makes it, with no owner.
class InstallDlgTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dlg.Create(IDD_INSTALL_DIALOG)); }
    void TearDown() override { m_dlg.DestroyWindow(); }

    std::vector<ProgressRow> Rows() const { return ProgressRowsOf(m_dlg.m_hWnd); }
    HWND Control(int id) const { return ::GetDlgItem(m_dlg.m_hWnd, id); }
    int BarPos() const { return static_cast<int>(::SendMessageA(Control(IDC_PROGRESS), PBM_GETPOS, 0, 0)); }
    ModalBoxes::IsOwnWindow OwnWindow() const
    {
        return [this](HWND window) { return window == m_dlg.m_hWnd; };
    }

    CInstallerApp m_app; // the wait cursor is the application's
    CInstallDlg m_dlg;
};

TEST_F(InstallDlgTest, StartsWithFourPendingRowsAndAnEmptyStatusLine)
{
    EXPECT_EQ(Rows(), RowsWithImages({kPending, kPending, kPending, kPending}));
    EXPECT_EQ(WindowTextOf(Control(IDC_STATUS)), "");
    EXPECT_EQ(WindowTextOf(m_dlg.m_hWnd), "Instalace...");
    EXPECT_FALSE(::IsWindowVisible(m_dlg.m_hWnd)); // shown by the Install command, once centred
}

TEST_F(InstallDlgTest, AStateChangesOnlyTheRowsIcon)
{
    m_dlg.SetStepState(1, StepState::Running);
    EXPECT_EQ(Rows(), RowsWithImages({kPending, kRunning, kPending, kPending}));
    m_dlg.SetStepState(1, StepState::Failed);
    m_dlg.SetStepState(0, StepState::Done);
    m_dlg.SetStepState(3, StepState::Running);
    EXPECT_EQ(Rows(), RowsWithImages({kDone, kFailed, kPending, kRunning}));
}

TEST_F(InstallDlgTest, StatusLineAndProgressBarShowWhatTheSinkIsTold)
{
    m_dlg.SetStatusText("Upravuje se soubor \"events.lod\"...");
    EXPECT_EQ(WindowTextOf(Control(IDC_STATUS)), "Upravuje se soubor \"events.lod\"...");
    m_dlg.SetStatusText("");
    EXPECT_EQ(WindowTextOf(Control(IDC_STATUS)), "");

    m_dlg.SetProgressRange(70000); // beyond the 16-bit range of PBM_SETRANGE
    m_dlg.SetProgressPos(65600);
    PBRANGE range{};
    ::SendMessageA(Control(IDC_PROGRESS), PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 70000);
    EXPECT_EQ(::SendMessageA(Control(IDC_PROGRESS), PBM_GETPOS, 0, 0), 65600);
}

// An archive of 3,000 entries as the rewrite reports it, one position per
// entry over about half a second, then the end of the step, on a machine whose
// repaints take 25 ms. The control, which repaints on every PBM_SETPOS, gets
// one per pixel of the bar's width at most, and so few that the repaints take
// a twentieth of the time, give or take one; a position that moves the bar
// once the last repaint's share has passed goes at once; and the control holds
// the last position once the run goes on to anything else.
TEST_F(InstallDlgTest, TheBarRepaintsOnlyWhenItsEdgeMovesAndWithinItsShareOfTheTime)
{
    constexpr int kEntries = 3000;
    constexpr DWORD kPaintMs = 25;
    RECT client{};
    ::GetClientRect(Control(IDC_PROGRESS), &client);
    const int width = client.right;
    ASSERT_GT(width, 0);
    PositionMessages sent(Control(IDC_PROGRESS), kPaintMs);

    const DWORD start = ::GetTickCount();
    m_dlg.SetProgressRange(kEntries);
    for (int k = 0; k < kEntries / 2; ++k) {
        m_dlg.SetProgressPos(k);
        if (k % 6 == 0)
            ::Sleep(1);
    }
    const DWORD elapsed = ::GetTickCount() - start;
    EXPECT_GE(sent.Count(), 1);
    EXPECT_LE(sent.Count() * kPaintMs, elapsed / CInstallDlg::kPaintShare + kPaintMs) << elapsed << " ms";
    EXPECT_LE(sent.Count(), width / 2 + 1);

    ::Sleep(CInstallDlg::kPaintShare * kPaintMs + 20); // the tick count moves in steps of 10 to 16 ms
    m_dlg.SetProgressPos(kEntries / 2 + kEntries / 4);
    EXPECT_EQ(BarPos(), kEntries / 2 + kEntries / 4);
    for (int k = kEntries / 2 + kEntries / 4; k < kEntries; ++k)
        m_dlg.SetProgressPos(k);

    m_dlg.SetStepState(1, StepState::Done);
    EXPECT_EQ(BarPos(), kEntries - 1);
    m_dlg.SetStatusText("");
    m_dlg.SetProgressPos(0);
    m_dlg.SetStepState(2, StepState::Running);
    EXPECT_EQ(BarPos(), 0);
}

// A position held back reaches the control before a box or a pump shows the
// window.
TEST_F(InstallDlgTest, AHeldBackPositionIsShownBeforeTheWindowCanBeSeen)
{
    m_dlg.SetProgressRange(100000);
    m_dlg.SetProgressPos(1);
    EXPECT_EQ(BarPos(), 0) << "a position that moves no pixel is held back";
    m_dlg.PumpMessages();
    EXPECT_EQ(BarPos(), 1);

    m_dlg.SetProgressPos(2);
    ModalBoxes presser(OwnWindow(), [this](HWND) { EXPECT_EQ(BarPos(), 2); });
    m_dlg.ShowMessage("Chyba zápisu", "Chyba", MessageIcon::Error);
    EXPECT_EQ(presser.Boxes().size(), 1u);
}

TEST_F(InstallDlgTest, MessagesAreOwnedByTheWindowAndCarryTheirIcon)
{
    std::vector<std::pair<HWND, bool>> boxes; // owner, error icon
    ModalBoxes presser(OwnWindow(), [&boxes](HWND box) {
        // The box's icon control: 20 on Windows, 1088 on Wine.
        HWND iconControl = ::GetDlgItem(box, 20) ? ::GetDlgItem(box, 20) : ::GetDlgItem(box, 1088);
        const auto icon = reinterpret_cast<HICON>(::SendMessageA(iconControl, STM_GETICON, 0, 0));
        boxes.push_back({::GetWindow(box, GW_OWNER), icon == ::LoadIconA(nullptr, IDI_ERROR)});
    });
    m_dlg.ShowMessage("Chyba zápisu", "Chyba", MessageIcon::Error);
    m_dlg.ShowMessage("Hotovo.", "Hotovo", MessageIcon::Information);

    ASSERT_EQ(presser.Boxes().size(), 2u);
    EXPECT_EQ(presser.Boxes()[0].caption, "Chyba");
    EXPECT_EQ(presser.Boxes()[0].text, "Chyba zápisu");
    EXPECT_EQ(presser.Boxes()[1].caption, "Hotovo");
    EXPECT_EQ(boxes, (std::vector<std::pair<HWND, bool>>{{m_dlg.m_hWnd, true}, {m_dlg.m_hWnd, false}}));
}

// The list view, which holds the image list without sharing it, destroys it;
// the window must not destroy it a second time. A reference of the test's own
// keeps the list alive to count the releases: exactly one leaves only ours.
TEST(InstallDlgImageList, IsDestroyedExactlyOnceWithTheWindow)
{
    using QueryInterface = HRESULT(WINAPI*)(HIMAGELIST, REFIID, void**);
    const auto query = reinterpret_cast<QueryInterface>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("comctl32.dll"), "HIMAGELIST_QueryInterface")));
    ASSERT_NE(query, nullptr);

    CInstallDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_INSTALL_DIALOG));
    const HWND list = ::GetDlgItem(dlg.m_hWnd, IDC_STEP_LIST);
    const auto images = reinterpret_cast<HIMAGELIST>(::SendMessageA(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(::ImageList_GetImageCount(images), 4);
    IUnknown* reference = nullptr;
    ASSERT_EQ(query(images, IID_IUnknown, reinterpret_cast<void**>(&reference)), S_OK);

    EXPECT_TRUE(dlg.DestroyWindow());
    EXPECT_FALSE(::IsWindow(list));
    ASSERT_EQ(::ImageList_GetImageCount(images), 4) << "destroyed more than once";
    EXPECT_EQ(reference->Release(), 0u) << "never destroyed";
}

// The pump empties the thread's queue: every window's messages, translated
// (a key press also brings its character) and dispatched, WM_QUIT consumed.
TEST(InstallDlgPump, DispatchesEverythingQueuedAndReturns)
{
    TestWindow window;
    ::PostMessageA(window.Handle(), WM_APP + 1, 11, 0);
    ::PostMessageA(window.Handle(), WM_KEYDOWN, 'A', MAKELPARAM(1, ::MapVirtualKeyA('A', MAPVK_VK_TO_VSC)));
    ::PostQuitMessage(3);
    ::PostMessageA(window.Handle(), WM_APP + 2, 22, 0);

    CInstallDlg dlg;
    dlg.PumpMessages();

    ASSERT_EQ(window.ReceivedOf(WM_APP + 1).size(), 1u);
    ASSERT_EQ(window.ReceivedOf(WM_APP + 2).size(), 1u);
    EXPECT_EQ(window.ReceivedOf(WM_KEYDOWN).size(), 1u);
    EXPECT_EQ(window.ReceivedOf(WM_CHAR).size(), 1u);
    MSG left;
    EXPECT_FALSE(::PeekMessageA(&left, nullptr, 0, 0, PM_REMOVE)) << "message " << left.message << " left";
}

// A modal window (the About box's template) whose handler runs the
// installation's pump over a message that throws, as an installation runs in
// the main window's handler; the dialog ends itself with kStillRunning after
// five seconds if nothing else ends it.
class CPumpingDlg : public CDialog {
public:
    static constexpr INT_PTR kStillRunning = 99;
    CPumpingDlg() : CDialog(IDD_ABOUTBOX) {}
    bool quitLeftByPump = true;

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        ::SetTimer(m_hWnd, 1, 5000, nullptr);
        PostMessage(WM_APP + 1);
        return TRUE;
    }
    LRESULT OnRunPump(WPARAM, LPARAM)
    {
        PostMessage(WM_APP + 2);
        CInstallDlg installation;
        installation.PumpMessages();
        MSG quit;
        quitLeftByPump = ::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
        return 0;
    }
    LRESULT OnThrow(WPARAM, LPARAM) { throw std::runtime_error("boom"); }
    LRESULT OnTimer(WPARAM, LPARAM)
    {
        EndDialog(kStillRunning);
        return 0;
    }
};

BEGIN_MESSAGE_MAP(CPumpingDlg, CDialog)
    ON_MESSAGE(WM_APP + 1, &CPumpingDlg::OnRunPump)
    ON_MESSAGE(WM_APP + 2, &CPumpingDlg::OnThrow)
    ON_MESSAGE(WM_TIMER, &CPumpingDlg::OnTimer)
END_MESSAGE_MAP()

// An exception in a message that the pump dispatches ends the program as one
// anywhere else does, though the pump takes that WM_QUIT off the queue: the
// modal loop around the pump's caller ends, and the quit reaches the
// program's outermost guard (WinMain's, here the test's).
TEST(InstallDlgPump, AnExceptionInAPumpedMessageStillEndsTheProgram)
{
    CPumpingDlg dlg;
    ModalBoxPresser presser([&dlg](HWND box) {
        if (box != dlg.m_hWnd) {
            ::PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
    });
    INT_PTR result = 0;
    bool quitAfterModal = false;
    CallGuarded([&]() {
        result = dlg.DoModal();
        MSG quit;
        quitAfterModal = ::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
    });

    EXPECT_FALSE(dlg.quitLeftByPump) << "the pump takes WM_QUIT off the queue, as it always has";
    EXPECT_NE(result, CPumpingDlg::kStillRunning) << "the window went on running after the exception";
    ASSERT_EQ(presser.Boxes().size(), 2u); // the box, then the window
    EXPECT_EQ(presser.Boxes()[0].caption, "Chyba");
    EXPECT_TRUE(quitAfterModal);
    MSG quit;
    ASSERT_TRUE(::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 3u);
    // With the outermost guard returned the request is let go: later guarded
    // calls (the next test's) post nothing.
    CallGuarded([]() {});
    EXPECT_FALSE(::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// A whole run on the real window against a game in this prefix's registry.
class InstallDlgRun : public InstallDlgTest {
protected:
    void SetUp() override
    {
        if (!m_game.Usable())
            GTEST_SKIP() << "the game's registry key exists here already";
        InstallDlgTest::SetUp();
        m_dlg.m_strPatchPath = m_game.Folder().PatchPath();
    }

    CInstalledGame m_game;
};

TEST_F(InstallDlgRun, RewritesTheArchiveAndEndsWithTheSuccessMessage)
{
    std::vector<ProgressRow> rowsBehindTheBox;
    int waitCursorsBehindTheBox = -1;
    ModalBoxes presser(OwnWindow(), [&](HWND) {
        rowsBehindTheBox = Rows();
        waitCursorsBehindTheBox = m_app.GetWaitCursorCount();
    });

    EXPECT_TRUE(m_dlg.RunInstall());

    ASSERT_EQ(presser.Boxes().size(), 1u);
    EXPECT_EQ(presser.Boxes()[0].caption, "Hotovo");
    EXPECT_EQ(presser.Boxes()[0].text, texts::kInstalled);
    EXPECT_EQ(rowsBehindTheBox, RowsWithImages({kDone, kDone, kDone, kDone}));
    EXPECT_EQ(waitCursorsBehindTheBox, 1);
    EXPECT_EQ(m_app.GetWaitCursorCount(), 0);
    EXPECT_EQ(m_dlg.m_strGameDir, m_game.Folder().GameDir());
    EXPECT_EQ(m_game.Folder().ReadArchive(CInstalledGame::kArchive), m_game.PatchedArchive());
    EXPECT_EQ(m_game.Folder().DataFiles(), std::vector<std::string>{CInstalledGame::kArchive});
    EXPECT_EQ(WindowTextOf(Control(IDC_STATUS)), "");
    EXPECT_EQ(BarPos(), 0);
}

TEST_F(InstallDlgRun, AFailedStepShowsItsCrossBehindItsMessage)
{
    m_game.RemovePatch();
    std::vector<ProgressRow> rowsBehindTheBox;
    ModalBoxes presser(OwnWindow(), [&](HWND) { rowsBehindTheBox = Rows(); });

    EXPECT_FALSE(m_dlg.RunInstall());

    ASSERT_EQ(presser.Boxes().size(), 1u);
    EXPECT_EQ(presser.Boxes()[0].caption, "Chyba");
    EXPECT_EQ(rowsBehindTheBox, RowsWithImages({kDone, kFailed, kPending, kPending}));
    EXPECT_EQ(Rows(), rowsBehindTheBox);
    EXPECT_EQ(m_app.GetWaitCursorCount(), 0);
    EXPECT_EQ(m_game.Folder().ReadArchive(CInstalledGame::kArchive), m_game.OriginalArchive());
}

// With no registry value naming the game, the run asks for its folder with
// the shell's picker until a folder holds the game or the player cancels;
// while the picker is open the pointer is the arrow, not the wait cursor. A
// picker opened again starts at the folder chosen last, expanded.
TEST_F(InstallDlgRun, ThePlayerShowsTheWay)
{
    m_game.SetAppPath("");
    const std::string gameDir = m_game.Folder().GameDir();
    const std::string game = gameDir.substr(0, gameDir.size() - 1); // as the picker names folders
    const std::string wrong = m_game.Folder().Root();
    const std::string wrongFolder = wrong.substr(0, wrong.size() - 1);
    const std::string notThere =
        std::string("Chyba: ") + texts::kGameNotInFolder + "\"" + wrong + "data\\" + CInstalledGame::kArchive + "\".";
    const std::string installed = std::string("Hotovo: ") + texts::kInstalled;
    const std::string notFound = std::string("Chyba: ") + texts::kGameNotFound;
    struct Case {
        const char* what;
        std::vector<std::string> choices; // "": Cancel
        std::vector<std::string> boxes;   // the message boxes' captions and texts
    };
    const Case cases[] = {
        {"the game's folder", {game}, {installed}},
        {"a wrong folder, then the game's", {wrongFolder, game}, {notThere, installed}},
        {"Cancel", {""}, {notFound}},
    };
    const HCURSOR arrow = ::LoadCursorA(nullptr, IDC_ARROW);
    const std::string wrongName = wrongFolder.substr(wrongFolder.find_last_of('\\') + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_game.Folder().WriteArchive(CInstalledGame::kArchive, m_game.OriginalArchive());
        size_t pickers = 0;
        std::vector<std::string> waitingPickers; // a picker shown with the wait cursor
        std::string secondStart;
        bool secondExpanded = false;
        ModalBoxPresser presser([&](HWND box) {
            if (!::FindWindowExA(box, nullptr, "Static", texts::kChooseGameFolder)) {
                ::PostMessageA(box, WM_COMMAND, IDOK, 0); // a message box
                return;
            }
            if (m_app.GetWaitCursorCount() != 0 || ::GetCursor() != arrow)
                waitingPickers.push_back(WindowTextOf(box));
            if (pickers == 1)
                secondStart = FolderPicker::SelectedName(box, &secondExpanded);
            FolderPicker::Choose(box, pickers < c.choices.size() ? c.choices[pickers] : "");
            ++pickers;
        });
        CInstallDlg dlg;
        ASSERT_TRUE(dlg.Create(IDD_INSTALL_DIALOG));
        dlg.m_strPatchPath = m_game.Folder().PatchPath();
        const bool result = dlg.RunInstall();
        dlg.DestroyWindow();

        std::vector<std::string> texts;
        for (const ModalBoxPresser::Box& box : presser.Boxes())
            if (box.caption == "Chyba" || box.caption == "Hotovo")
                texts.push_back(box.caption + ": " + box.text);
        const bool wanted = c.boxes.back() == installed;
        EXPECT_EQ(result, wanted);
        EXPECT_EQ(texts, c.boxes);
        EXPECT_EQ(pickers, c.choices.size());
        if (pickers > 1) {
            EXPECT_EQ(secondStart, wrongName);
            EXPECT_TRUE(secondExpanded);
        }
        EXPECT_EQ(waitingPickers, std::vector<std::string>{});
        EXPECT_EQ(m_app.GetWaitCursorCount(), 0);
        EXPECT_EQ(m_game.Folder().ReadArchive(CInstalledGame::kArchive),
                  wanted ? m_game.PatchedArchive() : m_game.OriginalArchive());
    }
}

// Started from another folder, the program takes the patch from its own, even
// where the current folder holds one: that may be anyone's.
TEST(InstallDlgFiles, ThePatchIsTakenFromBesideTheProgramAlone)
{
    char program[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, program, MAX_PATH);
    const std::string programFolder = std::string(program).substr(0, std::string(program).find_last_of('\\') + 1);
    CGameFolder folder;
    {
        CCurrentDirectory current(folder.Root());
        EXPECT_EQ(CInstallDlg().m_strPatchPath, programFolder + "RO7ZO.PTC"); // none here
        folder.WritePatch("patch");
        EXPECT_EQ(CInstallDlg().m_strPatchPath, programFolder + "RO7ZO.PTC");
    }
}

// Another installation (a second window, lodpatch.exe) holds the game: the run
// changes nothing and says so at once, on the patch step's row.
TEST_F(InstallDlgRun, AnotherInstallationOnTheGameIsRefusedAtOnce)
{
    CWin32System other;
    std::unique_ptr<ISystem::Lock> lock;
    ASSERT_EQ(other.LockFolder(m_game.Folder().DataDir(), lock), ISystem::LockState::Locked);
    std::vector<ProgressRow> rowsBehindTheBox;
    ModalBoxes presser(OwnWindow(), [&](HWND) { rowsBehindTheBox = Rows(); });

    EXPECT_FALSE(m_dlg.RunInstall());

    ASSERT_EQ(presser.Boxes().size(), 1u);
    EXPECT_EQ(presser.Boxes()[0].caption, "Chyba");
    EXPECT_EQ(presser.Boxes()[0].text, texts::kInstallRunning);
    EXPECT_EQ(rowsBehindTheBox, RowsWithImages({kDone, kFailed, kPending, kPending}));
    EXPECT_EQ(m_game.Folder().ReadArchive(CInstalledGame::kArchive), m_game.OriginalArchive());
    EXPECT_EQ(WindowTextOf(Control(IDC_STATUS)), "");
}

} // namespace
