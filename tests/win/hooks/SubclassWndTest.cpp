/*
 * Tests the CSubclassWnd hook chain. Each hooked window's procedure becomes HookWndProc,
 * CSubclassWndMap finds the newest hook for a window, and each hook keeps the window's own
 * procedure as its old one. A message passes from the newest hook to older ones and then to the
 * window's procedure, unless a hook answers it. The tests cover unhooking in any order, hooks
 * ending, WM_NCDESTROY, Default after a nested send, hooks in front of a class-library window,
 * exceptions escaping a hook and run-time class names. Sightings go to one journal shared by all
 * hooks.
 */
#include <windows.h>

#include "CPalMsgHandler.h"
#include "CSubclassWnd.h"
#include "CSubclassWndMap.h"
#include "CWnd.h"
#include "HookWndProc.h"
#include "ModalBoxPresser.h"
#include "TestWindow.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// TestWindow's own procedure answers WM_APP messages with wParam + lParam.
constexpr UINT kProbe = WM_APP + 1;
constexpr UINT kNested = WM_APP + 2;
// Differs from any sum the window's own procedure returns in these tests, such as 2 + 3 = 5, so a
// kept message is recognisable.
constexpr LRESULT kKeptResult = 42;

// Who saw which message, in order, across all hooks of a test.
struct Sighting {
    char hook;
    UINT message;
    bool operator==(const Sighting& other) const { return hook == other.hook && message == other.message; }
};
using Journal = std::vector<Sighting>;

// Keeps only the hook letters: B then A gives "BA".
std::string Names(const Journal& journal)
{
    std::string names;
    for (const Sighting& sighting : journal) {
        names += sighting.hook;
    }
    return names;
}

// Notes every message it sees and passes it on, except m_keep, which it
// answers itself.
class RecordingHook : public CSubclassWnd {
public:
    RecordingHook(char name, Journal& journal) : m_name(name), m_journal(journal) {}

    HWND Hooked() const { return m_hWnd; }
    WNDPROC OldProc() const { return m_pOldWndProc; }

    // 0 keeps nothing, since only messages from WM_APP upwards are sent to be kept.
    UINT m_keep = 0;
    bool m_sawNcDestroy = false;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Remembers whether WM_NCDESTROY ever reached this hook; the destruction tests expect it
        // never does.
        m_sawNcDestroy |= message == WM_NCDESTROY;
        // Only application messages are journaled, so system traffic doesn't disturb the expected
        // orders.
        if (message >= WM_APP) {
            m_journal.push_back({m_name, message});
        }
        if (message == m_keep) {
            return kKeptResult;
        }
        // Passing to the base continues down the chain to the older hooks and then to the window.
        return CSubclassWnd::WindowProc(message, wParam, lParam);
    }

    char m_name;
    Journal& m_journal;
};

// Handles kProbe by sending kNested to its own window first, then Default.
class NestingHook : public RecordingHook {
public:
    using RecordingHook::RecordingHook;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kProbe) {
            return RecordingHook::WindowProc(message, wParam, lParam);
        }
        // Journaled here because kProbe skips RecordingHook::WindowProc.
        m_journal.push_back({m_name, message});
        ::SendMessageA(m_hWnd, kNested, 100, 200);
        // Called after the nested send has finished, so it must still pass on kProbe with its own
        // parameters rather than kNested's.
        return Default();
    }
};

WNDPROC CurrentProc(HWND hWnd)
{
    return reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
}

CSubclassWnd* HeadOf(HWND hWnd)
{
    // The newest hook on the window, or null when none remains.
    return CSubclassWndMap::GetHookMap().Lookup(hWnd);
}

void ExpectReceived(const TestWindow& window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto received = window.ReceivedOf(message);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].wParam, wParam);
    EXPECT_EQ(received[0].lParam, lParam);
}

TEST(SubclassWndTest, HooksSeeMessagesNewestFirstThenTheWindowsOwnProcedure)
{
    TestWindow window;
    Journal journal;
    RecordingHook older('A', journal), newer('B', journal);
    EXPECT_TRUE(older.HookWindow(window.Handle()));
    EXPECT_TRUE(newer.HookWindow(window.Handle()));

    // The window's procedure becomes HookWndProc and the map's head is the newest hook. Both hooks
    // keep the window's own procedure as their old one, not each other.
    EXPECT_EQ(CurrentProc(window.Handle()), &HookWndProc);
    EXPECT_EQ(HeadOf(window.Handle()), &newer);
    EXPECT_EQ(older.OldProc(), TestWindow::OwnProcedure());
    EXPECT_EQ(newer.OldProc(), TestWindow::OwnProcedure());

    // TestWindow answers wParam + lParam, so 2 + 3 gives 5 only if the message reached it.
    EXPECT_EQ(::SendMessageA(window.Handle(), kProbe, 2, 3), 5);
    EXPECT_EQ(Names(journal), "BA");
    ExpectReceived(window, kProbe, 2, 3);
}

TEST(SubclassWndTest, HookThatAnswersItselfKeepsTheMessageFromOlderHooksAndTheWindow)
{
    TestWindow window;
    Journal journal;
    RecordingHook older('A', journal), newer('B', journal);
    older.HookWindow(window.Handle());
    newer.HookWindow(window.Handle());
    newer.m_keep = kProbe;

    EXPECT_EQ(::SendMessageA(window.Handle(), kProbe, 2, 3), kKeptResult);
    // The newer hook kept the message, so the older hook never saw it.
    EXPECT_EQ(Names(journal), "B");
    EXPECT_TRUE(window.ReceivedOf(kProbe).empty());
}

struct UnhookCase {
    const char* name;
    int unhooked;          // index into the hooks, oldest first
    const char* remaining; // the order in which the others then see a message
};

void PrintTo(const UnhookCase& c, std::ostream* os)
{
    *os << c.name;
}

class SubclassWndUnhookTest : public testing::TestWithParam<UnhookCase> {};

TEST_P(SubclassWndUnhookTest, UnhookingOneHookKeepsTheOthersChainedUntilTheLastRestoresTheProcedure)
{
    TestWindow window;
    Journal journal;
    // Hooked in order A, B, C, so C is the newest.
    RecordingHook hooks[] = {{'A', journal}, {'B', journal}, {'C', journal}};
    for (RecordingHook& hook : hooks) {
        hook.HookWindow(window.Handle());
    }
    RecordingHook& leaving = hooks[GetParam().unhooked];

    // Unhooking returns true and clears both the window handle and the old procedure.
    EXPECT_TRUE(leaving.HookWindow(nullptr));
    EXPECT_EQ(leaving.Hooked(), nullptr);
    EXPECT_EQ(leaving.OldProc(), nullptr);
    // The procedure stays HookWndProc as long as any hook remains.
    EXPECT_EQ(CurrentProc(window.Handle()), &HookWndProc);
    EXPECT_EQ(::SendMessageA(window.Handle(), kProbe, 2, 3), 5);
    EXPECT_EQ(Names(journal), GetParam().remaining);

    for (RecordingHook& hook : hooks) {
        // This loop includes the hook that already left, and unhooking it again must do nothing.
        hook.HookWindow(nullptr);
    }
    EXPECT_EQ(CurrentProc(window.Handle()), TestWindow::OwnProcedure());
    EXPECT_EQ(HeadOf(window.Handle()), nullptr);
    journal.clear();
    EXPECT_EQ(::SendMessageA(window.Handle(), kProbe, 2, 3), 5);
    EXPECT_TRUE(journal.empty());
}

// Removing C, B or A leaves the other two in newest-first order: "BA", "CA", "CB".
INSTANTIATE_TEST_SUITE_P(, SubclassWndUnhookTest,
                         testing::Values(UnhookCase{"Newest", 2, "BA"}, UnhookCase{"Middle", 1, "CA"},
                                         UnhookCase{"Oldest", 0, "CB"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SubclassWndTest, UnhookingAnUnhookedHookChangesNothingAndAHookObjectEndingUnhooksItself)
{
    TestWindow window;
    Journal journal;
    RecordingHook older('A', journal);
    older.HookWindow(window.Handle());
    {
        RecordingHook idle('I', journal);
        // Unhooking a hook that was never hooked returns true and changes nothing.
        EXPECT_TRUE(idle.HookWindow(nullptr));
        EXPECT_EQ(idle.Hooked(), nullptr);
    }
    {
        RecordingHook newer('B', journal);
        newer.HookWindow(window.Handle());
    } // unhooks itself

    EXPECT_EQ(HeadOf(window.Handle()), &older);
    ::SendMessageA(window.Handle(), kProbe, 0, 0);
    EXPECT_EQ(Names(journal), "A");

    {
        RecordingHook last('L', journal);
        last.HookWindow(window.Handle());
        // The older hook leaves first, so the last hook's destruction at the end of this scope is
        // what restores the window's own procedure.
        older.HookWindow(nullptr);
    }
    EXPECT_EQ(CurrentProc(window.Handle()), TestWindow::OwnProcedure());
    EXPECT_EQ(HeadOf(window.Handle()), nullptr);
}

// WM_NCDESTROY, whether the system's or sent with odd parameters, goes to the
// window's own procedure only, and with its own procedure back in place.
struct NcDestroyCase {
    const char* name;
    bool destroyWindow;
    WPARAM wParam;
    LPARAM lParam;
};

void PrintTo(const NcDestroyCase& c, std::ostream* os)
{
    *os << c.name;
}

class SubclassWndNcDestroyTest : public testing::TestWithParam<NcDestroyCase> {};

TEST_P(SubclassWndNcDestroyTest, UnhooksEveryHookAndReachesOnlyTheWindowsOwnProcedure)
{
    const NcDestroyCase& c = GetParam();
    TestWindow window;
    HWND hWnd = window.Handle();
    Journal journal;
    RecordingHook older('A', journal), newer('B', journal);
    older.HookWindow(hWnd);
    newer.HookWindow(hWnd);

    if (c.destroyWindow) {
        ::DestroyWindow(hWnd);
    } else {
        ::SendMessageA(hWnd, WM_NCDESTROY, c.wParam, c.lParam);
        // Checked only for the sent message, because after DestroyWindow the handle no longer
        // names a window.
        EXPECT_EQ(CurrentProc(hWnd), TestWindow::OwnProcedure());
    }

    // The parameters arrive unchanged, including odd ones such as 7 and 9.
    ExpectReceived(window, WM_NCDESTROY, c.wParam, c.lParam);
    EXPECT_EQ(HeadOf(hWnd), nullptr);
    for (const RecordingHook* hook : {&older, &newer}) {
        // Neither hook saw WM_NCDESTROY, and both are unhooked afterwards.
        EXPECT_FALSE(hook->m_sawNcDestroy);
        EXPECT_EQ(hook->Hooked(), nullptr);
        EXPECT_EQ(hook->OldProc(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(, SubclassWndNcDestroyTest,
                         testing::Values(NcDestroyCase{"DestroyWindow", true, 0, 0},
                                         NcDestroyCase{"Sent", false, 7, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SubclassWndTest, DefaultPassesOnTheHandledMessageAfterANestedSend)
{
    TestWindow window;
    Journal journal;
    RecordingHook older('A', journal);
    NestingHook newer('B', journal);
    older.HookWindow(window.Handle());
    newer.HookWindow(window.Handle());

    EXPECT_EQ(::SendMessageA(window.Handle(), kProbe, 2, 3), 5);

    // Default goes down the chain, not back into the newer hook's own handler.
    Journal expected = {{'B', kProbe}, {'B', kNested}, {'A', kNested}, {'A', kProbe}};
    EXPECT_EQ(journal, expected);
    ExpectReceived(window, kNested, 100, 200);
    ExpectReceived(window, kProbe, 2, 3);
}

// A class-library window object that, like a dialog handling a message, sends
// another message to its own window before passing its own on with CWnd::Default.
class NestingWnd : public CWnd {
public:
    LRESULT OnProbe(WPARAM, LPARAM)
    {
        ::SendMessageA(m_hWnd, kNested, 100, 200);
        return Default();
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(NestingWnd, CWnd)
    ON_MESSAGE(kProbe, &NestingWnd::OnProbe)
END_MESSAGE_MAP()

TEST(SubclassWndTest, HookOnAClassLibraryWindowSitsInFrontOfItAndLeavesItsDefaultIntact)
{
    TestWindow window;
    HWND hWnd = window.Handle();
    NestingWnd wnd;
    // The window object takes the window first, so the hook sits in front of the window object's
    // procedure.
    ASSERT_TRUE(wnd.SubclassWindow(hWnd));
    Journal journal;
    RecordingHook hook('H', journal);
    hook.HookWindow(hWnd);

    EXPECT_EQ(::SendMessageA(hWnd, kProbe, 2, 3), 5);
    Journal expected = {{'H', kProbe}, {'H', kNested}};
    // Only the hook journals; the window object's nested kNested passes back through the hook
    // before reaching the window.
    EXPECT_EQ(journal, expected);
    ExpectReceived(window, kNested, 100, 200);
    ExpectReceived(window, kProbe, 2, 3);

    // The hook leaves first, then the window object lets go of the window.
    ::DestroyWindow(hWnd);
    // After destruction neither the hook nor the window object holds the handle, and the window's
    // own procedure got WM_NCDESTROY exactly once.
    EXPECT_EQ(hook.Hooked(), nullptr);
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(window.ReceivedOf(WM_NCDESTROY).size(), 1u);
}

class CThrowingHook : public CSubclassWnd {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kProbe) {
            throw std::runtime_error("hook");
        }
        return CSubclassWnd::WindowProc(message, wParam, lParam);
    }
};

// The hook chain's procedure is guarded as a window's is: an exception that
// escapes a hook is shown and ends the program's message loops.
TEST(SubclassWndTest, ExceptionInAHookIsShownAndEndsTheMessageLoops)
{
    TestWindow window;
    CThrowingHook hook;
    hook.HookWindow(window.Handle());
    // Collects and answers the message box shown for the exception while it is alive.
    ModalBoxPresser presser;

    // The send returns 0 once the exception has been caught.
    EXPECT_EQ(0, ::SendMessageA(window.Handle(), kProbe, 1, 2));

    ASSERT_EQ(1u, presser.Boxes().size());
    EXPECT_EQ("Chyba", presser.Boxes()[0].caption);
    EXPECT_NE(std::string::npos, presser.Boxes()[0].text.find("hook")) << presser.Boxes()[0].text;
    MSG quit;
    ASSERT_TRUE(::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // The posted WM_QUIT carries exit code 3.
    EXPECT_EQ(3u, quit.wParam);
    // After the failure, messages the hook passes on still reach the window: 2 + 3 gives 5.
    EXPECT_EQ(5, ::SendMessageA(window.Handle(), kNested, 2, 3)) << "the window goes on working";
}

TEST(SubclassWndTest, HooksCarryTheirRunTimeClassNames)
{
    CSubclassWnd hook;
    CPalMsgHandler handler;
    EXPECT_STREQ(hook.GetRuntimeClass()->m_lpszClassName, "CSubclassWnd");
    EXPECT_STREQ(handler.GetRuntimeClass()->m_lpszClassName, "CPalMsgHandler");
    // CPalMsgHandler derives from CSubclassWnd, but not the other way round.
    EXPECT_TRUE(handler.IsKindOf(RUNTIME_CLASS(CSubclassWnd)));
    EXPECT_FALSE(hook.IsKindOf(RUNTIME_CLASS(CPalMsgHandler)));
}

} // namespace
