/*
 * Tests CPalMsgHandler hooked on plain test windows. It checks how the handler treats
 * WM_QUERYNEWPALETTE, WM_PALETTECHANGED and WM_SETFOCUS, and what it does without a palette
 * handle. RecordingPalHandler replaces the realisation so each test controls how many entries were
 * remapped. It also notes the state of the window system at each realisation. TestWindow records
 * what reaches a window's own procedure, which shows whether the handler consumed or forwarded a
 * message.
 */
#include <windows.h>

#include "CMessageScope.h"
#include "CPalMsgHandler.h"
#include "CPalette.h"
#include "TestWindow.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Notes every realisation with what the world looked like at that moment, and
// answers with m_remapped, or runs the real one when that is empty: at 24 bits
// the real one remaps nothing.
class RecordingPalHandler : public CPalMsgHandler {
public:
    struct Realization {
        BOOL foreground;
        HWND foregroundWindow;
        // The number of WM_SETFOCUS messages that had reached the window's own procedure when the
        // realisation ran. Comparing it with the later count tells whether realisation came before
        // the message.
        std::size_t setFocusesSeenByWindow;
    };

    explicit RecordingPalHandler(const TestWindow& window) : m_window(window) {}

    int DoRealizePalette(BOOL bForeground) override
    {
        m_realizations.push_back({bForeground, ::GetForegroundWindow(), m_window.ReceivedOf(WM_SETFOCUS).size()});
        // A set m_remapped is returned without touching any palette. An empty one defers to the
        // base class.
        return m_remapped ? *m_remapped : CPalMsgHandler::DoRealizePalette(bForeground);
    }

    std::optional<int> m_remapped;
    std::vector<Realization> m_realizations;

private:
    // Held by reference, so the window must outlive the handler.
    const TestWindow& m_window;
};

// The lParam these tests send, so their own messages can be told apart from ones the system sends.
constexpr LPARAM kMarker = 0x5A5A;

// The foreground flags of the realisations in order. For example, {TRUE} means exactly one
// realisation, in the foreground.
std::vector<BOOL> RealizedAs(const RecordingPalHandler& handler)
{
    std::vector<BOOL> kinds;
    for (const auto& realization : handler.m_realizations) {
        kinds.push_back(realization.foreground);
    }
    return kinds;
}

void ExpectReceivedOnce(const TestWindow& window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto received = window.ReceivedOf(message);
    // On a count mismatch the fatal assertion leaves this helper, which keeps the element access
    // below from going out of range.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].wParam, wParam);
    EXPECT_EQ(received[0].lParam, lParam);
}

bool HasUpdateRegion(HWND hWnd)
{
    // GetUpdateRect with a null rectangle only reports whether the update region is non-empty.
    return ::GetUpdateRect(hWnd, nullptr, FALSE) != FALSE;
}

// A top-level window with a child and a grandchild (plain windows, no
// class-library objects), and an unrelated top-level window.
class PalMsgHandlerTest : public testing::Test {
protected:
    TestWindow m_top;
    // Members are built in declaration order, so m_top exists before its handle parents m_child,
    // and m_child exists before m_grandchild.
    TestWindow m_child{m_top.Handle()};
    TestWindow m_grandchild{m_child.Handle()};
    TestWindow m_stranger;
};

TEST_F(PalMsgHandlerTest, QueryNewPaletteRealisesInTheForegroundAndAnswersTrueWhateverWasRemapped)
{
    // Covers nothing remapped, some entries remapped and a failed realisation. Every one is
    // expected to answer TRUE.
    for (int remapped : {0, 7, -1}) {
        SCOPED_TRACE(remapped);
        RecordingPalHandler handler(m_top);
        handler.m_remapped = remapped;
        handler.HookWindow(m_top.Handle());

        EXPECT_EQ(::SendMessageA(m_top.Handle(), WM_QUERYNEWPALETTE, 0, 0), TRUE);
        EXPECT_EQ(RealizedAs(handler), std::vector<BOOL>{TRUE});
        // The handler consumes the message, so the window's own procedure never sees it.
        EXPECT_TRUE(m_top.ReceivedOf(WM_QUERYNEWPALETTE).empty());
    }
}

// Which window wParam names as the one that changed the palette. None sends a null handle.
enum class Changer { HookedWindow, Stranger, None };

struct PaletteChangedCase {
    const char* name;
    Changer changer;
    int remapped;
    bool hookTheChild; // else the top-level window
    // Expected to realise once with FALSE.
    bool realizes;     // in the background
    // Expected to forward exactly once, with the original parameters.
    bool forwards;     // to the child and the grandchild
};

void PrintTo(const PaletteChangedCase& c, std::ostream* os)
{
    *os << c.name;
}

class PalMsgHandlerPaletteChangedTest : public PalMsgHandlerTest,
                                        public testing::WithParamInterface<PaletteChangedCase> {};

TEST_P(PalMsgHandlerPaletteChangedTest, RealisesInTheBackgroundAndForwardsOnlyFromATopLevelWindowThatRemappedNothing)
{
    const PaletteChangedCase& c = GetParam();
    TestWindow& hooked = c.hookTheChild ? m_child : m_top;
    RecordingPalHandler handler(hooked);
    handler.m_remapped = c.remapped;
    handler.HookWindow(hooked.Handle());
    HWND changer = c.changer == Changer::HookedWindow ? hooked.Handle()
                   : c.changer == Changer::Stranger   ? m_stranger.Handle()
                                                      : nullptr;
    WPARAM wParam = reinterpret_cast<WPARAM>(changer);
    // Counted before the send, so the check after it shows whether handling the message left
    // temporaries behind.
    std::size_t temporaries = GetTemporaryObjectCount();

    EXPECT_EQ(::SendMessageA(hooked.Handle(), WM_PALETTECHANGED, wParam, kMarker), 0);
    EXPECT_EQ(GetTemporaryObjectCount(), temporaries); // the window objects made for the message are gone

    EXPECT_EQ(RealizedAs(handler), c.realizes ? std::vector<BOOL>{FALSE} : std::vector<BOOL>{});
    EXPECT_TRUE(hooked.ReceivedOf(WM_PALETTECHANGED).empty());
    // When nothing is forwarded, only the grandchild is checked, because in the child case the
    // child is the hooked window itself.
    if (c.forwards) {
        ExpectReceivedOnce(m_child, WM_PALETTECHANGED, wParam, kMarker);
        ExpectReceivedOnce(m_grandchild, WM_PALETTECHANGED, wParam, kMarker);
    } else {
        EXPECT_TRUE(m_grandchild.ReceivedOf(WM_PALETTECHANGED).empty());
    }
}

// Forwarding happens only when the hooked window is top-level, the changer is another window or
// none, and the realisation returned 0. A window that changed the palette itself is not realised
// at all. Returns of 3 or -1 realise without forwarding.
INSTANTIATE_TEST_SUITE_P(
    , PalMsgHandlerPaletteChangedTest,
    testing::Values(PaletteChangedCase{"ByItself", Changer::HookedWindow, 0, false, false, false},
                    PaletteChangedCase{"EntriesRemapped", Changer::Stranger, 3, false, true, false},
                    PaletteChangedCase{"RealisationFailed", Changer::Stranger, -1, false, true, false},
                    PaletteChangedCase{"NothingRemapped", Changer::Stranger, 0, false, true, true},
                    PaletteChangedCase{"NoChangerNothingRemapped", Changer::None, 0, false, true, true},
                    PaletteChangedCase{"ChildWindowNothingRemapped", Changer::Stranger, 0, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The stranger starts in front and m_top is shown without activation, so the handler has to bring
// m_top forward itself.
TEST_F(PalMsgHandlerTest, SetFocusBringsTheWindowForwardRealisesThenReachesTheWindowsOwnProcedure)
{
    ::ShowWindow(m_stranger.Handle(), SW_SHOW);
    ::ShowWindow(m_top.Handle(), SW_SHOWNA);
    ::SetForegroundWindow(m_stranger.Handle());
    ASSERT_EQ(::GetForegroundWindow(), m_stranger.Handle());
    RecordingPalHandler handler(m_top);
    handler.m_remapped = 0;
    handler.HookWindow(m_top.Handle());
    // Counted after hooking, because showing and activating may already have sent focus messages.
    std::size_t setFocusesBefore = m_top.ReceivedOf(WM_SETFOCUS).size();

    WPARAM lostFocus = reinterpret_cast<WPARAM>(m_stranger.Handle());
    EXPECT_EQ(::SendMessageA(m_top.Handle(), WM_SETFOCUS, lostFocus, kMarker), 0);

    EXPECT_EQ(::GetForegroundWindow(), m_top.Handle());
    ASSERT_FALSE(handler.m_realizations.empty());
    // Whatever the activation sent on the way, the handler's own realisation
    // comes last: in the foreground, with the window already in front, before
    // the message reaches the window.
    const auto& last = handler.m_realizations.back();
    EXPECT_TRUE(last.foreground);
    EXPECT_EQ(last.foregroundWindow, m_top.Handle());
    auto setFocuses = m_top.ReceivedOf(WM_SETFOCUS);
    ASSERT_GT(setFocuses.size(), setFocusesBefore);
    // The last realisation saw every WM_SETFOCUS except the final one, so it ran before the sent
    // message reached the window.
    EXPECT_EQ(last.setFocusesSeenByWindow, setFocuses.size() - 1);
    EXPECT_EQ(setFocuses.back().wParam, lostFocus);
    EXPECT_EQ(setFocuses.back().lParam, kMarker);
}

TEST_F(PalMsgHandlerTest, WithoutAPaletteHandleEveryMessageStillDoesItsOtherWork)
{
    CPalette empty;
    // Covers a null palette pointer and a CPalette object that holds no palette handle.
    for (CPalette* palette : {static_cast<CPalette*>(nullptr), &empty}) {
        SCOPED_TRACE(palette ? "empty palette" : "no palette");
        TestWindow top;
        TestWindow child(top.Handle());
        CPalMsgHandler handler;
        handler.m_pPalette = palette;
        handler.HookWindow(top.Handle());

        // Without a handle, realising returns 0 with nothing remapped, yet the messages below are
        // still expected to be answered and forwarded.
        EXPECT_EQ(handler.DoRealizePalette(TRUE), 0);
        EXPECT_EQ(::SendMessageA(top.Handle(), WM_QUERYNEWPALETTE, 0, 0), TRUE);
        WPARAM changer = reinterpret_cast<WPARAM>(m_stranger.Handle());
        ::SendMessageA(top.Handle(), WM_PALETTECHANGED, changer, kMarker);
        ExpectReceivedOnce(child, WM_PALETTECHANGED, changer, kMarker);
        // Coming forward may give the window the focus on the way: look at the last one.
        ::SendMessageA(top.Handle(), WM_SETFOCUS, 0, kMarker);
        auto setFocuses = top.ReceivedOf(WM_SETFOCUS);
        ASSERT_FALSE(setFocuses.empty());
        // The kMarker lParam identifies the test's own message among any focus changes made by
        // coming forward.
        EXPECT_EQ(setFocuses.back().lParam, kMarker);
    }
}

TEST_F(PalMsgHandlerTest, RealisationThatRemapsNothingLeavesTheWindowUnpainted)
{
    HDC screen = ::GetDC(nullptr);
    bool paletteDevice = (::GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
    ::ReleaseDC(nullptr, screen);
    if (paletteDevice) {
        // The test needs a display without a palette, where realising a palette remaps nothing.
        GTEST_SKIP() << "a palette display remaps entries";
    }
    CPalette palette;
    ASSERT_TRUE(palette.CreateHalftonePalette(nullptr));
    CPalMsgHandler handler;
    handler.m_pPalette = &palette;
    handler.HookWindow(m_top.Handle());
    ::ShowWindow(m_top.Handle(), SW_SHOWNA);
    ::ValidateRect(m_top.Handle(), nullptr);

    EXPECT_EQ(handler.DoRealizePalette(TRUE), 0);
    ::SendMessageA(m_top.Handle(), WM_QUERYNEWPALETTE, 0, 0);
    WPARAM changer = reinterpret_cast<WPARAM>(m_stranger.Handle());
    ::SendMessageA(m_top.Handle(), WM_PALETTECHANGED, changer, kMarker);

    EXPECT_FALSE(HasUpdateRegion(m_top.Handle()));
    ExpectReceivedOnce(m_child, WM_PALETTECHANGED, changer, kMarker); // nothing remapped: forwarded
    // The window can show an invalidation at all.
    ::InvalidateRect(m_top.Handle(), nullptr, FALSE);
    EXPECT_TRUE(HasUpdateRegion(m_top.Handle()));
}

} // namespace
