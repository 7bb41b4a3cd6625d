#include <windows.h>

#include "InstallDlg.h"
#include "InstallerApp.h"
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

namespace {

constexpr int kPending = 0;
constexpr int kDone = 1;
constexpr int kFailed = 2;
constexpr int kRunning = 3;

// A progress window as the Install command makes it, with no owner.
class InstallDlgTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dlg.Create(IDD_INSTALL_DIALOG)); }
    void TearDown() override { m_dlg.DestroyWindow(); }

    std::vector<ProgressRow> Rows() const { return ProgressRowsOf(m_dlg.m_hWnd); }
    HWND Control(int id) const { return ::GetDlgItem(m_dlg.m_hWnd, id); }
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
    const auto images =
        reinterpret_cast<HIMAGELIST>(::SendMessageA(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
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
// the shell's picker until a folder holds the game or the user cancels.
// DISABLED: under Wine 8 a folder set with BFFM_SETSELECTION and OK posted
// right after it is taken only now and then (the picker returns the Desktop);
// run it with --gtest_also_run_disabled_tests to see the real picker driven.
TEST_F(InstallDlgRun, DISABLED_ThePlayerShowsTheWay)
{
    m_game.SetAppPath("");
    const std::string gameDir = m_game.Folder().GameDir();
    const std::string game = gameDir.substr(0, gameDir.size() - 1); // as the picker names folders
    const std::string wrong = m_game.Folder().Root();
    const std::string wrongFolder = wrong.substr(0, wrong.size() - 1);
    struct Case {
        const char* what;
        std::vector<std::string> choices; // empty: Cancel
        bool installed;
    };
    // A selection followed at once by OK is the case of a wrong folder first:
    // a lone one races Wine's picker, which may not have taken it yet.
    const Case cases[] = {
        {"Cancel", {""}, false},
        {"a wrong folder, then the game's", {wrongFolder, game}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_game.Folder().WriteArchive(CInstalledGame::kArchive, m_game.OriginalArchive());
        std::vector<std::string> titles; // of the pickers
        size_t next = 0;
        ModalBoxPresser presser([&](HWND box) {
            const HWND title = ::FindWindowExA(box, nullptr, "Static", texts::kChooseGameFolder);
            if (!title) {
                ::PostMessageA(box, WM_COMMAND, IDOK, 0); // a message box
                return;
            }
            titles.push_back(WindowTextOf(box));
            const std::string* choice = next < c.choices.size() ? &c.choices[next++] : nullptr;
            if (!choice || choice->empty()) {
                ::PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            // Posted: the picker fills its tree after it has been activated.
            ::PostMessageA(box, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(choice->c_str()));
            ::PostMessageA(box, WM_COMMAND, IDOK, 0);
        });
        CInstallDlg dlg;
        ASSERT_TRUE(dlg.Create(IDD_INSTALL_DIALOG));
        dlg.m_strPatchPath = m_game.Folder().PatchPath();
        EXPECT_EQ(dlg.RunInstall(), c.installed);
        dlg.DestroyWindow();

        std::vector<std::string> texts;
        for (const ModalBoxPresser::Box& box : presser.Boxes())
            if (box.caption == "Chyba" || box.caption == "Hotovo")
                texts.push_back(box.caption + ": " + box.text);
        std::vector<std::string> expected;
        if (c.choices.size() == 2)
            expected.push_back(std::string("Chyba: ") + texts::kGameNotInFolder + "\"" + wrong + "data\\" +
                               CInstalledGame::kArchive + "\".");
        expected.push_back(c.installed ? std::string("Hotovo: ") + texts::kInstalled
                                       : std::string("Chyba: ") + texts::kGameNotFound);
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(titles.size(), c.choices.size());
        EXPECT_EQ(m_game.Folder().ReadArchive(CInstalledGame::kArchive),
                  c.installed ? m_game.PatchedArchive() : m_game.OriginalArchive());
    }
}

// Started from another folder, the program takes the patch from its own.
TEST(InstallDlgFiles, ThePatchIsTakenFromTheCurrentDirectoryElseBesideTheProgram)
{
    char program[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, program, MAX_PATH);
    const std::string programFolder = std::string(program).substr(0, std::string(program).find_last_of('\\') + 1);
    CGameFolder folder;
    {
        CCurrentDirectory current(folder.Root());
        EXPECT_EQ(CInstallDlg().m_strPatchPath, programFolder + "RO7ZO.PTC"); // none here
        folder.WritePatch("patch");
        EXPECT_EQ(CInstallDlg().m_strPatchPath, folder.PatchPath());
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
