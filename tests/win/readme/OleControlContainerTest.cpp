/*
 * Checks that COleDialogTemplate takes the browser control's item out of classic and extended
 * dialog templates and reports its class, id, style, rectangle and item position. What remains
 * must be a template the dialog manager still creates, with the other children in order. A last
 * test installs the container and checks, in a modal dialog, that the control is hosted at its
 * template place and in its tab order.
 */
#include <windows.h>

#include "BrowserProbe.h"
#include "CDialog.h"
#include "CWinApp.h"
#include "ModalRun.h"
#include "COleControlContainer.h"
#include "COleDialogTemplate.h"
#include "ReadmeTestResources.h"
#include "resource.h"

#include <exdisp.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

const DLGTEMPLATE* LoadDialogTemplate(UINT id)
{
    HRSRC resource = ::FindResourceA(nullptr, MAKEINTRESOURCEA(id), RT_DIALOG);
    // Null when the executable has no such dialog resource.
    return resource ? static_cast<const DLGTEMPLATE*>(::LockResource(::LoadResource(nullptr, resource))) : nullptr;
}

INT_PTR CALLBACK IgnoringDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    // Leaves every message to the dialog manager; the test only inspects the created children.
    return FALSE;
}

// The ids of a window's children, in Z order (the tab order of a dialog).
std::vector<int> ChildIds(HWND window)
{
    std::vector<int> ids;
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        ids.push_back(::GetDlgCtrlID(child));
    }
    return ids;
}

TEST(OleDialogTemplateTest, TemplatesWithoutControlsAreUsedAsTheyAre)
{
    for (UINT id : {IDD_ABOUTBOX, IDD_INSTALLER_DIALOG, IDD_INSTALL_DIALOG}) {
        SCOPED_TRACE(id);
        const DLGTEMPLATE* original = LoadDialogTemplate(id);
        ASSERT_NE(nullptr, original);
        COleDialogTemplate stripped(original);
        EXPECT_TRUE(stripped.Controls().empty());
        // With nothing to take out, the very same template is handed back, not a copy.
        EXPECT_EQ(original, stripped.Template());
    }
}

TEST(OleDialogTemplateTest, TakesTheControlsOutOfClassicAndExtendedTemplates)
{
    struct Case {
        UINT dialog;
        UINT control;
        DWORD style;
        RECT rect;
        // The control item's position among the template's items: 0 when it is the only one, 1
        // between IDC_FIRST and IDC_LAST.
        std::size_t index;
        std::vector<int> childrenLeft;
    };
    const Case cases[] = {
        {IDD_README_DIALOG, IDC_BROWSER, 0x50010000, {0, 0, 319, 234}, 0, {}}, // extended
        {IDD_CONTROL_BETWEEN,
         IDC_BETWEEN,
         WS_CHILD | WS_VISIBLE | WS_TABSTOP,
         {5, 25, 155, 85},
         1,
         {IDC_FIRST, IDC_LAST}}, // classic
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        COleDialogTemplate stripped(LoadDialogTemplate(c.dialog));
        ASSERT_EQ(1u, stripped.Controls().size());
        const OleControlItem& item = stripped.Controls()[0];
        EXPECT_TRUE(IsEqualCLSID(CLSID_WebBrowser, item.clsid));
        EXPECT_EQ(c.control, item.id);
        EXPECT_EQ(c.style, item.style);
        EXPECT_EQ(CRect(c.rect), CRect(item.rect));
        EXPECT_EQ(c.index, item.index);

        // What is left is a template the dialog manager takes, header and other items intact.
        HWND dialog = ::CreateDialogIndirectParamA(::GetModuleHandleA(nullptr), stripped.Template(), nullptr,
                                                   &IgnoringDialogProc, 0);
        ASSERT_NE(nullptr, dialog);
        // Only the other items become windows, in their template order.
        EXPECT_EQ(c.childrenLeft, ChildIds(dialog));
        ::DestroyWindow(dialog);
    }
}

TEST(OleControlContainerTest, HostsTheControlAtItsTemplatePlaceAndTabOrder)
{
    AfxEnableControlContainer(&COleControlContainer::Instance());
    CDialog dlg(IDD_CONTROL_BETWEEN);
    RunModal(dlg, [&dlg] {
        EXPECT_EQ((std::vector<int>{IDC_FIRST, IDC_BETWEEN, IDC_LAST}), ChildIds(dlg.m_hWnd));
        HWND browser = ::GetDlgItem(dlg.m_hWnd, IDC_BETWEEN);
        EXPECT_EQ("Shell Embedding", ClassNameOf(browser));
        // Template rectangles are in dialog units; MapDialogRect turns them into the pixels the
        // window was placed at.
        CRect expected(5, 25, 155, 85);
        ::MapDialogRect(dlg.m_hWnd, &expected);
        EXPECT_EQ(expected, RectInParent(browser));
        EXPECT_TRUE(::GetWindowLongPtrA(browser, GWL_STYLE) & WS_TABSTOP);
    });
}

} // namespace
