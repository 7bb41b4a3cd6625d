/*
 * Tests how message maps dispatch on a subclassed TestWindow. CDerivedWnd's map is searched before
 * CBaseWnd's. A message that neither map names reaches the window's own procedure. A WM_COMMAND
 * entry matches both the control id and the notification code. ON_WM_MOUSEMOVE splits lParam into
 * signed coordinates. Each handler appends to calls, so the tests check the order of handling as
 * well as the results.
 */
#include <windows.h>

#include "CWnd.h"
#include "TestWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CBaseWnd : public CWnd {
public:
    std::vector<std::string> calls;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnBaseOnly(WPARAM wParam, LPARAM)
    {
        calls.push_back("base only");
        // Gives 100 plus wParam, so sending wParam 5 returns 105.
        return 100 + static_cast<LRESULT>(wParam);
    }
    LRESULT OnOverridden(WPARAM, LPARAM)
    {
        calls.push_back("base overridden");
        return 1;
    }
    void OnButton7() { calls.push_back("base button 7"); }
};

// An ON_BN_CLICKED entry matches a WM_COMMAND whose wParam has the id in its low word and
// BN_CLICKED in its high word.
BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
    ON_MESSAGE(WM_APP + 1, &CBaseWnd::OnBaseOnly)
    ON_MESSAGE(WM_APP + 2, &CBaseWnd::OnOverridden)
    ON_BN_CLICKED(7, &CBaseWnd::OnButton7)
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd {
protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnDerived(WPARAM, LPARAM)
    {
        calls.push_back("derived");
        return 2;
    }
    void OnButton8() { calls.push_back("derived button 8"); }
    void OnMouseMove(UINT nFlags, CPoint point)
    {
        calls.push_back("move " + std::to_string(nFlags) + " " + std::to_string(point.x) + "," +
                        std::to_string(point.y));
    }
};

// The base map also maps WM_APP + 2; this entry hides that one.
BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
    ON_MESSAGE(WM_APP + 2, &CDerivedWnd::OnDerived)
    ON_BN_CLICKED(8, &CDerivedWnd::OnButton8)
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

class MessageMapTest : public ::testing::Test {
protected:
    // SubclassWindow replaces the window's procedure, so every Send goes through the maps first.
    void SetUp() override { ASSERT_TRUE(wnd.SubclassWindow(window.Handle())); }

    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return ::SendMessageA(window.Handle(), message, wParam, lParam);
    }

    TestWindow window;
    // Declared after window, so it is destroyed first, while its window still exists.
    CDerivedWnd wnd;
};

TEST_F(MessageMapTest, DerivedEntryWinsAndBaseMapIsTheFallback)
{
    EXPECT_EQ(2, Send(WM_APP + 2, 0, 0));
    EXPECT_EQ(105, Send(WM_APP + 1, 5, 0));
    EXPECT_EQ((std::vector<std::string>{"derived", "base only"}), wnd.calls);
    // Handled messages end in their handlers; the window's own procedure saw neither.
    EXPECT_TRUE(window.ReceivedOf(WM_APP + 1).empty());
    EXPECT_TRUE(window.ReceivedOf(WM_APP + 2).empty());
}

TEST_F(MessageMapTest, UnmappedMessageReachesTheOldProcedure)
{
    // TestWindow's procedure answers WM_APP messages with wParam + lParam, so 3 + 4 gives 7.
    EXPECT_EQ(7, Send(WM_APP + 3, 3, 4));
    ASSERT_EQ(1u, window.ReceivedOf(WM_APP + 3).size());
    EXPECT_TRUE(wnd.calls.empty());
}

TEST_F(MessageMapTest, ClickedCommandIsFoundByIdAndCode)
{
    Send(WM_COMMAND, MAKEWPARAM(7, BN_CLICKED), 0);       // base map
    Send(WM_COMMAND, MAKEWPARAM(8, BN_CLICKED), 0);       // derived map
    Send(WM_COMMAND, MAKEWPARAM(7, BN_DOUBLECLICKED), 0); // other code: not mapped
    Send(WM_COMMAND, MAKEWPARAM(9, BN_CLICKED), 0);       // other id: not mapped
    EXPECT_EQ((std::vector<std::string>{"base button 7", "derived button 8"}), wnd.calls);
    // Only the two unmapped commands reach the window's procedure.
    EXPECT_EQ(2u, window.ReceivedOf(WM_COMMAND).size());
}

TEST_F(MessageMapTest, MouseArgumentsAreCrackedWithSignedCoordinates)
{
    // MK_LBUTTON | MK_SHIFT is 1 | 4 = 5. The word for -5 is 0xFFFB, which the handler sees as -5
    // only if the low word is sign-extended.
    Send(WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, MAKELPARAM(static_cast<WORD>(-5), 12));
    EXPECT_EQ((std::vector<std::string>{"move 5 -5,12"}), wnd.calls);
}

} // namespace
