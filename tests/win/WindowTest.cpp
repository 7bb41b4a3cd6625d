/*
 * Tests CWnd's life around real windows. Default passes on the message being handled even after a
 * nested send. FromHandle gives permanent and temporary objects, and the tests check when
 * temporaries end. Destruction puts the old procedure back, and so do UnsubclassWindow and
 * WM_NCDESTROY. An exception in a handler and WM_DRAWITEM reflected to the button object are also
 * covered. CNestingWnd and CFinalWnd record what their handlers and PostNcDestroy see.
 * ModalBoxPresser answers the error box that the exception brings up, so that test does not hang.
 */
#include <windows.h>

#include "CButton.h"
#include "CMessageScope.h"
#include "CWnd.h"
#include "ModalBoxPresser.h"
#include "TestWindow.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Handles WM_APP + 1 by sending WM_APP + 2 to itself first, then passing its
// own message on.
class CNestingWnd : public CWnd {
public:
    // Set by the WM_APP + 3 handler: the object that FromHandle gave for other, and the temporary
    // count just after.
    CWnd* temporaryInside = nullptr;
    std::size_t temporariesInside = 0;
    HWND other = nullptr;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnOuter(WPARAM, LPARAM)
    {
        // The nested send changes the thread's current message, yet Default below must still pass
        // on WM_APP + 1 with 1 and 2.
        SendMessage(WM_APP + 2, 7, 8);
        return Default();
    }
    LRESULT OnInner(WPARAM, LPARAM) { return Default(); }
    LRESULT OnMakeTemporary(WPARAM, LPARAM)
    {
        temporaryInside = FromHandle(other);
        temporariesInside = GetTemporaryObjectCount();
        return 0;
    }
    LRESULT OnThrow(WPARAM, LPARAM) { throw std::runtime_error("boom"); }
};

BEGIN_MESSAGE_MAP(CNestingWnd, CWnd)
    ON_MESSAGE(WM_APP + 1, &CNestingWnd::OnOuter)
    ON_MESSAGE(WM_APP + 2, &CNestingWnd::OnInner)
    ON_MESSAGE(WM_APP + 3, &CNestingWnd::OnMakeTemporary)
    ON_MESSAGE(WM_APP + 4, &CNestingWnd::OnThrow)
END_MESSAGE_MAP()

TEST(WindowTest, DefaultPassesOnTheCurrentMessageAfterANestedSend)
{
    TestWindow window;
    CNestingWnd wnd;
    ASSERT_TRUE(wnd.SubclassWindow(window.Handle()));

    // Default passes WM_APP + 1 with 1 and 2 to TestWindow's procedure, which answers 1 + 2 = 3.
    EXPECT_EQ(3, ::SendMessageA(window.Handle(), WM_APP + 1, 1, 2));

    auto outer = window.ReceivedOf(WM_APP + 1);
    ASSERT_EQ(1u, outer.size());
    EXPECT_EQ(1u, outer[0].wParam);
    EXPECT_EQ(2, outer[0].lParam);
    auto inner = window.ReceivedOf(WM_APP + 2);
    ASSERT_EQ(1u, inner.size());
    EXPECT_EQ(7u, inner[0].wParam);
    // And the record is put back once the message is over.
    EXPECT_NE(static_cast<UINT>(WM_APP + 1), GetThreadMessageRecord().message);
}

TEST(WindowTest, FromHandleGivesThePermanentObjectOrATemporaryOne)
{
    TestWindow attached;
    TestWindow plain;
    CWnd wnd;
    ASSERT_TRUE(wnd.Attach(attached.Handle()));

    EXPECT_EQ(&wnd, CWnd::FromHandle(attached.Handle()));
    EXPECT_EQ(&wnd, CWnd::FromHandlePermanent(attached.Handle()));
    // A null handle gives no object, not even a temporary one.
    EXPECT_EQ(nullptr, CWnd::FromHandle(nullptr));

    CWnd::DeleteTempMap();
    CWnd* temporary = CWnd::FromHandle(plain.Handle());
    ASSERT_NE(nullptr, temporary);
    EXPECT_EQ(plain.Handle(), temporary->m_hWnd);
    // A second call finds the same temporary object rather than making another.
    EXPECT_EQ(temporary, CWnd::FromHandle(plain.Handle()));
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(plain.Handle()));
    EXPECT_EQ(1u, GetTemporaryObjectCount());
    CWnd::DeleteTempMap();
    EXPECT_EQ(0u, GetTemporaryObjectCount());

    // Another object cannot take a handle that one holds.
    CWnd second;
    // Attach refuses a handle that is already in the permanent map.
    EXPECT_FALSE(second.Attach(attached.Handle()));
    EXPECT_EQ(attached.Handle(), wnd.Detach());
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(attached.Handle()));
}

TEST(WindowTest, TemporaryMadeDuringAMessageEndsWithIt)
{
    TestWindow window;
    TestWindow other;
    CNestingWnd wnd;
    ASSERT_TRUE(wnd.SubclassWindow(window.Handle()));
    wnd.other = other.Handle();
    CWnd::DeleteTempMap();
    // Made outside any message, this temporary lasts until the next DeleteTempMap.
    CWnd* outside = CWnd::FromHandle(other.Handle()); // made outside any message: kept

    ::SendMessageA(window.Handle(), WM_APP + 3, 0, 0);
    EXPECT_EQ(outside, wnd.temporaryInside); // the existing one, not a new one
    EXPECT_EQ(1u, GetTemporaryObjectCount());

    CWnd::DeleteTempMap();
    ::SendMessageA(window.Handle(), WM_APP + 3, 0, 0);
    // Inside the message the new temporary made the count 1; it is gone once the message returns.
    EXPECT_EQ(1u, wnd.temporariesInside);
    EXPECT_EQ(0u, GetTemporaryObjectCount());
}

class CFinalWnd : public CWnd {
public:
    HWND hWnd = nullptr;
    WNDPROC procedureAtPostNcDestroy = nullptr;
    int postNcDestroyCalls = 0;

protected:
    void PostNcDestroy() override
    {
        ++postNcDestroyCalls;
        // Reads the window procedure as PostNcDestroy runs, to see whether the old procedure is
        // already back.
        procedureAtPostNcDestroy = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
    }
};

TEST(WindowTest, NcDestroyPutsTheOldProcedureBackAndDetaches)
{
    TestWindow window;
    CFinalWnd wnd;
    wnd.hWnd = window.Handle();
    ASSERT_TRUE(wnd.SubclassWindow(window.Handle()));
    // Subclassing must have replaced TestWindow's procedure, or the check after destruction would
    // prove nothing.
    ASSERT_NE(reinterpret_cast<LONG_PTR>(TestWindow::OwnProcedure()),
              ::GetWindowLongPtrA(window.Handle(), GWLP_WNDPROC));

    ::DestroyWindow(window.Handle());

    // The old procedure receives WM_NCDESTROY as well.
    EXPECT_EQ(1u, window.ReceivedOf(WM_NCDESTROY).size()); // the window saw it itself
    EXPECT_EQ(1, wnd.postNcDestroyCalls);
    EXPECT_EQ(TestWindow::OwnProcedure(), wnd.procedureAtPostNcDestroy);
    EXPECT_EQ(nullptr, wnd.m_hWnd);
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(wnd.hWnd));
}

// The procedure that OuterSubclass passes every message on to, which is CFinalWnd's, since
// OuterSubclass goes in after it.
WNDPROC g_underneath = nullptr;

LRESULT CALLBACK OuterSubclass(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::CallWindowProcA(g_underneath, hWnd, message, wParam, lParam);
}

TEST(WindowTest, NcDestroyLeavesALaterSubclassInPlace)
{
    TestWindow window;
    CFinalWnd wnd;
    wnd.hWnd = window.Handle();
    ASSERT_TRUE(wnd.SubclassWindow(window.Handle()));
    // Subclasses on top of CFinalWnd, so WM_NCDESTROY must not set the window procedure back over
    // OuterSubclass.
    g_underneath = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(window.Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OuterSubclass)));

    ::DestroyWindow(window.Handle());

    EXPECT_EQ(1, wnd.postNcDestroyCalls);
    EXPECT_EQ(&OuterSubclass, wnd.procedureAtPostNcDestroy);
    EXPECT_EQ(1u, window.ReceivedOf(WM_NCDESTROY).size());
}

TEST(WindowTest, UnsubclassAndDestructionGiveTheWindowItsProcedureBack)
{
    TestWindow window;
    const LONG_PTR own = reinterpret_cast<LONG_PTR>(TestWindow::OwnProcedure());
    {
        CWnd wnd;
        ASSERT_TRUE(wnd.SubclassWindow(window.Handle()));
        EXPECT_EQ(window.Handle(), wnd.UnsubclassWindow());
        EXPECT_EQ(own, ::GetWindowLongPtrA(window.Handle(), GWLP_WNDPROC));
        ASSERT_TRUE(wnd.SubclassWindow(window.Handle()));
    } // the object ends before its window
    EXPECT_EQ(own, ::GetWindowLongPtrA(window.Handle(), GWLP_WNDPROC));
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(window.Handle()));
    // With the old procedure back, WM_APP answers 2 + 3 = 5.
    EXPECT_EQ(5, ::SendMessageA(window.Handle(), WM_APP, 2, 3));
}

TEST(WindowTest, ExceptionInAHandlerIsShownAndEndsTheMessageLoops)
{
    TestWindow window;
    CNestingWnd wnd;
    ASSERT_TRUE(wnd.SubclassWindow(window.Handle()));
    ModalBoxPresser presser;

    // The exception is caught around the handler, and the message then returns 0.
    EXPECT_EQ(0, ::SendMessageA(window.Handle(), WM_APP + 4, 0, 0));

    ASSERT_EQ(1u, presser.Boxes().size());
    EXPECT_EQ("Chyba", presser.Boxes()[0].caption);
    EXPECT_NE(std::string::npos, presser.Boxes()[0].text.find("boom")) << presser.Boxes()[0].text;
    MSG quit;
    // The exception leaves a WM_QUIT with code 3 on the queue; taking it off here keeps it from
    // the rest of the test.
    ASSERT_TRUE(::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(3u, quit.wParam);
    // The window goes on working.
    EXPECT_EQ(3, ::SendMessageA(window.Handle(), WM_APP + 1, 1, 2));
}

class CDrawnButton : public CButton {
public:
    int drawn = 0;
    UINT drawnId = 0;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override
    {
        ++drawn;
        drawnId = lpDrawItemStruct->CtlID;
    }
};

TEST(WindowTest, DrawItemIsReflectedToTheButtonObject)
{
    TestWindow parent;
    CWnd parentWnd;
    ASSERT_TRUE(parentWnd.SubclassWindow(parent.Handle()));
    HWND button = ::CreateWindowExA(0, "BUTTON", "x", WS_CHILD | BS_OWNERDRAW, 0, 0, 20, 20, parent.Handle(),
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(42)), nullptr, nullptr);
    CDrawnButton drawnButton;
    ASSERT_TRUE(drawnButton.SubclassWindow(button));

    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = 42;
    item.hwndItem = button;
    // The parent's CWnd passes WM_DRAWITEM to the button's object and answers TRUE. The parent's
    // own procedure never receives it.
    EXPECT_EQ(TRUE, ::SendMessageA(parent.Handle(), WM_DRAWITEM, 42, reinterpret_cast<LPARAM>(&item)));

    EXPECT_EQ(1, drawnButton.drawn);
    EXPECT_EQ(42u, drawnButton.drawnId);
    EXPECT_TRUE(parent.ReceivedOf(WM_DRAWITEM).empty());
}

} // namespace
