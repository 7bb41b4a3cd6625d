/*
 * Tests the common control wrappers on real child windows of one TestWindow per test: CListCtrl
 * rows, Czech text passing through narrow calls under any code page, who owns an image list handed
 * to a list view, and CProgressCtrl's range and position. SetUpTestSuite registers the list view
 * and progress classes once, before any control is made.
 */
#include <windows.h>

#include "CImageList.h"
#include "CListCtrl.h"
#include "CMessageScope.h"
#include "CProgressCtrl.h"
#include "ModalBoxPresser.h"
#include "TextBox.h"
#include "TestWindow.h"
#include "WideText.h"

#include <commctrl.h>

#include <gtest/gtest.h>

namespace {

class ControlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
        ::InitCommonControlsEx(&controls);
    }

    HWND MakeControl(const char* className, DWORD style)
    {
        // A visible 150 x 100 child of the fixture's window, so it is destroyed with that window.
        return ::CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 150, 100, parent.Handle(),
                                 nullptr, nullptr, nullptr);
    }

    TestWindow parent;
};

TEST_F(ControlsTest, ListKeepsTextAndImageOfEachItem)
{
    CListCtrl list;
    ASSERT_TRUE(list.SubclassWindow(MakeControl(WC_LISTVIEWA, LVS_LIST)));

    // InsertItem returns the index of the new row.
    EXPECT_EQ(0, list.InsertItem(LVIF_TEXT | LVIF_IMAGE, 0, "Nalezení umístění hry", 0, 0, 0, 0));
    EXPECT_EQ(1, list.InsertItem(LVIF_TEXT | LVIF_IMAGE, 1, "Úprava souborů", 0, 0, 3, 0));
    EXPECT_EQ(2, list.GetItemCount());
    EXPECT_EQ(CString("Úprava souborů"), list.GetItemText(1, 0));
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = 1;
    ASSERT_TRUE(list.GetItem(&item));
    EXPECT_EQ(3, item.iImage);

    EXPECT_TRUE(list.DeleteItem(0));
    // Deleting row 0 moves the other row up to index 0.
    EXPECT_EQ(CString("Úprava souborů"), list.GetItemText(0, 0));
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(0, list.GetItemCount());
}

// The program's texts are Windows-1250; under another code page (1252 here,
// with LC_ALL=C.UTF-8) the narrow calls would show "otevrít". The rows, a
// subclassed control's text and a box must keep ř, and a name's letters no
// code page holds together (UTF-8 in the text).
TEST_F(ControlsTest, CzechLettersReachRowsTextsAndBoxesWholeOnAnyCodePage)
{
    // The bytes are Windows-1250 with UTF-8 sequences among them; shown is the wide text every
    // path must produce.
    const char* const text =
        "Nelze otevřít \"C:\\Čeština \xE2\x80\x93 p\xC5\x99"
        "eklad\\RO7ZO.PTC\"";
    const std::wstring shown = L"Nelze otevřít \"C:\\Čeština – překlad\\RO7ZO.PTC\"";
    // Records the ANSI code page in the test output, since the conversions depend on it.
    RecordProperty("codePage", static_cast<int>(::GetACP()));

    CListCtrl list;
    ASSERT_TRUE(list.SubclassWindow(MakeControl(WC_LISTVIEWA, LVS_LIST)));
    ASSERT_EQ(0, list.InsertItem(LVIF_TEXT, 0, text, 0, 0, 0, 0));
    wchar_t row[128] = {};
    LVITEMW item{};
    item.pszText = row;
    item.cchTextMax = 128;
    ::SendMessageW(list.m_hWnd, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(shown, item.pszText);
    // The row read back and inserted again (a step's state) keeps its letters.
    EXPECT_EQ(shown, WideOfText(static_cast<const char*>(list.GetItemText(0, 0))));

    CWnd status;
    ASSERT_TRUE(status.SubclassWindow(MakeControl("STATIC", 0)));
    status.SetWindowText(text);
    wchar_t line[128] = {};
    ::GetWindowTextW(status.m_hWnd, line, 128);
    EXPECT_EQ(shown, line);

    ModalBoxPresser presser;
    // The presser closes the box and keeps its text, so the test does not block.
    TextBox(parent.Handle(), text, "Chyba", MB_OK);
    ASSERT_EQ(1u, presser.Boxes().size());
    EXPECT_EQ(shown, WideOfText(presser.Boxes()[0].text));
}

TEST_F(ControlsTest, ImageListHandedToAListViewIsDestroyedByItOnly)
{
    CListCtrl list;
    ASSERT_TRUE(list.SubclassWindow(MakeControl(WC_LISTVIEWA, LVS_LIST)));
    auto* images = new CImageList;
    ASSERT_TRUE(images->Attach(::ImageList_Create(16, 15, ILC_COLOR4 | ILC_MASK, 4, 1)));
    HIMAGELIST handle = images->m_hImageList;
    EXPECT_EQ(images, CImageList::FromHandle(handle));

    EXPECT_EQ(nullptr, list.SetImageList(images, LVSIL_SMALL)); // none before
    // Clears the temporary wrappers, so the next lookup can only find the permanent object.
    CWnd::DeleteTempMap();
    CImageList* held = list.GetImageList(LVSIL_SMALL);
    EXPECT_EQ(images, held); // the permanent object

    images->Detach();
    delete images;
    EXPECT_EQ(0, ::ImageList_GetImageCount(handle)); // still alive: the list view owns it
    // After Detach no permanent object maps the handle, so GetImageList wraps it in a temporary
    // one.
    CImageList* temporary = list.GetImageList(LVSIL_SMALL);
    ASSERT_NE(nullptr, temporary);
    EXPECT_EQ(handle, temporary->m_hImageList);
    CWnd::DeleteTempMap(); // lets go without destroying
    EXPECT_EQ(handle, reinterpret_cast<HIMAGELIST>(::SendMessageA(list.m_hWnd, LVM_GETIMAGELIST, LVSIL_SMALL, 0)));

    CImageList owned;
    ASSERT_TRUE(owned.Attach(::ImageList_Create(8, 8, ILC_COLOR4, 1, 1)));
    // DeleteImageList destroys the attached list; the second call has no handle left and fails.
    EXPECT_TRUE(owned.DeleteImageList());
    EXPECT_FALSE(owned.DeleteImageList());
}

TEST_F(ControlsTest, ProgressTakesARangeAndAPosition)
{
    CProgressCtrl progress;
    ASSERT_TRUE(progress.SubclassWindow(MakeControl(PROGRESS_CLASSA, 0)));
    progress.SetRange32(0, 7);
    // SetPos returns the previous position: 0 at first, then 3.
    EXPECT_EQ(0, progress.SetPos(3));
    EXPECT_EQ(3, progress.GetPos());
    EXPECT_EQ(3, progress.SetPos(7));
    // PBM_GETRANGE with FALSE returns the upper limit, here 7.
    EXPECT_EQ(7, static_cast<int>(::SendMessageA(progress.m_hWnd, PBM_GETRANGE, FALSE, 0)));
}

} // namespace
