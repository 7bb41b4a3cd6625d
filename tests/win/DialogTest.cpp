/*
 * Tests CDialog's modal and modeless runs against an owner TestWindow, which SetUp shows and
 * attaches to a CWnd and TearDown detaches. CProbeDlg posts WM_APP from OnInitDialog, so OnProbe
 * runs only once the dialog's message loop pumps; it then records the owner, whether it is enabled
 * and the dialog's own rectangle, and runs action, which by default posts Esc. DoDataExchange
 * counts its calls and binds IDC_DRAWN, letting the tests check when data exchange runs and when
 * the control is released.
 */
#include <windows.h>

#include "CButton.h"
#include "CDialog.h"
#include "CWinApp.h"
#include "TestResources.h"
#include "TestWindow.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Looks at itself and its owner once its modal loop runs, then does what the
// test asks (by default: presses Esc).
class CProbeDlg : public CDialog {
public:
    explicit CProbeDlg(UINT nIDTemplate = IDD_PROBE, CWnd* pParent = nullptr) : CDialog(nIDTemplate, pParent) {}

    std::function<void(CProbeDlg&)> action = [](CProbeDlg& dlg) {
        ::PostMessageA(dlg.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    };
    CButton m_drawn;
    HWND ownerSeen = nullptr;
    // These start opposite to the values the tests expect, so a probe that never ran fails the
    // test.
    BOOL ownerEnabledWhileModal = TRUE;
    BOOL ownerEnabledAtDestroy = FALSE;
    BOOL boundAtInit = FALSE;
    CRect rectWhileModal;
    int exchanges = 0;
    int savingExchanges = 0;

protected:
    DECLARE_MESSAGE_MAP()

    void DoDataExchange(CDataExchange* pDX) override
    {
        ++exchanges;
        savingExchanges += pDX->m_bSaveAndValidate ? 1 : 0;
        // Binds m_drawn to the template's IDC_DRAWN control, which OnInitDialog then checks.
        DDX_Control(pDX, IDC_DRAWN, m_drawn);
    }
    BOOL OnInitDialog() override
    {
        // The base handler runs the loading exchange, so m_drawn must be bound by the time it
        // returns.
        CDialog::OnInitDialog();
        // Bound means the dialog's item handle, not null, and mapped permanently to m_drawn
        // itself.
        boundAtInit = m_drawn.m_hWnd == ::GetDlgItem(m_hWnd, IDC_DRAWN) && m_drawn.m_hWnd &&
                      CWnd::FromHandlePermanent(m_drawn.m_hWnd) == &m_drawn;
        PostMessage(WM_APP);
        return TRUE;
    }
    LRESULT OnProbe(WPARAM, LPARAM)
    {
        ownerSeen = ::GetWindow(m_hWnd, GW_OWNER);
        ownerEnabledWhileModal = ::IsWindowEnabled(ownerSeen);
        GetWindowRect(&rectWhileModal);
        action(*this);
        return 0;
    }
    void OnDestroy()
    {
        // Read before the base handler, so the test sees whether the owner was enabled again
        // before the dialog went.
        ownerEnabledAtDestroy = ::IsWindowEnabled(ownerSeen);
        CDialog::OnDestroy();
    }
};

BEGIN_MESSAGE_MAP(CProbeDlg, CDialog)
    ON_MESSAGE(WM_APP, &CProbeDlg::OnProbe)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::ShowWindow(owner.Handle(), SW_SHOWNA);
        // Attached, not subclassed, so TearDown can detach and leave the TestWindow to destroy its
        // own window.
        ASSERT_TRUE(ownerWnd.Attach(owner.Handle()));
    }
    void TearDown() override { ownerWnd.Detach(); }

    TestWindow owner; // at (100, 100), 200 x 150
    CWnd ownerWnd;
};

TEST_F(DialogTest, ModalRunDisablesTheOwnerAndEscCancels)
{
    CProbeDlg dlg(IDD_PROBE, &ownerWnd);

    // Esc turns into IDCANCEL; afterwards the owner is enabled and m_hWnd is null.
    EXPECT_EQ(IDCANCEL, dlg.DoModal());

    EXPECT_EQ(owner.Handle(), dlg.ownerSeen);
    EXPECT_FALSE(dlg.ownerEnabledWhileModal);
    EXPECT_TRUE(dlg.ownerEnabledAtDestroy); // enabled again before the dialog went
    EXPECT_TRUE(::IsWindowEnabled(owner.Handle()));
    EXPECT_EQ(nullptr, dlg.m_hWnd);
}

TEST_F(DialogTest, ControlsAreBoundAtInitialisationAndReleasedWithTheDialog)
{
    CProbeDlg dlg(IDD_PROBE, &ownerWnd);
    dlg.action = [](CProbeDlg& probe) { probe.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)); };

    EXPECT_EQ(IDOK, dlg.DoModal());

    EXPECT_TRUE(dlg.boundAtInit);
    // Once the dialog is gone the control's CWnd holds no handle.
    EXPECT_EQ(nullptr, dlg.m_drawn.m_hWnd);
    EXPECT_EQ(2, dlg.exchanges); // loading at initialisation, saving on OK
    EXPECT_EQ(1, dlg.savingExchanges);
}

TEST_F(DialogTest, DialogAtTheOriginIsCentredOverItsOwner)
{
    ::SetWindowPos(owner.Handle(), nullptr, 250, 200, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    CProbeDlg dlg(IDD_PROBE, &ownerWnd);
    // The probe template sits at the origin, so DoModal centres it over the owner: at 250, 200
    // with size 400 x 300 the centre is 450, 350, within a pixel.
    dlg.DoModal();

    CRect ownerRect;
    ::GetWindowRect(owner.Handle(), &ownerRect);
    EXPECT_NEAR(ownerRect.CenterPoint().x, dlg.rectWhileModal.CenterPoint().x, 1);
    EXPECT_NEAR(ownerRect.CenterPoint().y, dlg.rectWhileModal.CenterPoint().y, 1);
}

TEST_F(DialogTest, DialogPlacedByItsTemplateStaysThere)
{
    ::SetWindowPos(owner.Handle(), nullptr, 250, 200, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    CProbeDlg dlg(IDD_PLACED, &ownerWnd);
    dlg.DoModal();

    CRect ownerRect;
    ::GetWindowRect(owner.Handle(), &ownerRect);
    // More than 20 pixels off the owner's centre shows the template's position was kept.
    EXPECT_GT(std::abs(ownerRect.CenterPoint().x - dlg.rectWhileModal.CenterPoint().x), 20);
}

TEST_F(DialogTest, WithoutParentTheMainWindowOwnsTheDialog)
{
    CWinApp app("winlib_tests");
    app.m_pMainWnd = &ownerWnd;
    // No parent is given, so the owner can only come from the application's m_pMainWnd.
    CProbeDlg dlg;
    dlg.DoModal();
    app.m_pMainWnd = nullptr;

    EXPECT_EQ(owner.Handle(), dlg.ownerSeen);
    EXPECT_FALSE(dlg.ownerEnabledWhileModal);
}

TEST_F(DialogTest, MissingTemplateFailsTheModalRun)
{
    CProbeDlg dlg(999, &ownerWnd);
    // 999 names no template, so DoModal returns -1 and Create fails as well.
    EXPECT_EQ(-1, dlg.DoModal());
    EXPECT_FALSE(dlg.Create(999, &ownerWnd));
}

TEST_F(DialogTest, ModelessDialogIsDestroyedByCancel)
{
    CProbeDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_PROBE, &ownerWnd));
    HWND hDlg = dlg.m_hWnd;
    ASSERT_NE(nullptr, hDlg);
    EXPECT_EQ(owner.Handle(), ::GetWindow(hDlg, GW_OWNER));
    EXPECT_TRUE(dlg.boundAtInit);
    // Create shows nothing, so the dialog stays hidden.
    EXPECT_FALSE(::IsWindowVisible(hDlg)); // the template has no WS_VISIBLE

    ::SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);

    EXPECT_FALSE(::IsWindow(hDlg));
    EXPECT_EQ(nullptr, dlg.m_hWnd);
    EXPECT_EQ(nullptr, dlg.m_drawn.m_hWnd);
    MSG pending; // the probe message posted at initialisation went with the window
    // Drains any WM_APP still queued so none reaches a later test.
    while (::PeekMessageA(&pending, nullptr, WM_APP, WM_APP, PM_REMOVE)) {
    }
}

} // namespace
