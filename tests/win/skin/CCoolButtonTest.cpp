/*
 * Drives CCoolButton, a button subclassed into an owner-drawn one with normal, pressed and hover
 * faces, by sending it mouse, key and UI-state messages directly. It then reads the button's
 * pixels to name the face shown and checks who holds the mouse capture. Before each step Run
 * paints a marker, so a step that repaints nothing reads "not redrawn". The fixture's parent is
 * subclassed by ButtonParent to count BN_CLICKED and starts with focus cues hidden; each button is
 * made as a dialog's default push button at the template rectangle.
 */
#include <windows.h>

#include "CCoolButton.h"
#include "SkinTestResources.h"
#include "TestPictures.h"
#include "TestWindow.h"
#include "WindowPixels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kButtonId = 1000;
// Position and size the button has before LoadBitmaps resizes it to its face.
const RECT kTemplateRect = {20, 30, 70, 44}; // 50 x 14, as a dialog template would make it

// Counts the button's click notifications; being a class-library window, it
// also hands WM_DRAWITEM back to the button object.
class ButtonParent : public CWnd {
public:
    int m_clicks = 0;

protected:
    DECLARE_MESSAGE_MAP()
    void OnClicked() { ++m_clicks; }
};

// Routes the button's click notification to the counter.
BEGIN_MESSAGE_MAP(ButtonParent, CWnd)
    ON_BN_CLICKED(kButtonId, &ButtonParent::OnClicked)
END_MESSAGE_MAP()

// Whether the button took the capture itself is visible only in its flag.
class CoolButtonUnderTest : public CCoolButton {
public:
    using CCoolButton::m_bCaptured;
};

class CCoolButtonTest : public testing::Test {
protected:
    CCoolButtonTest()
    {
        // Subclassed in the constructor, before any button is made, so the parent object is in
        // place for every notification.
        m_parent.SubclassWindow(m_parentWindow.Handle());
        ::ShowWindow(m_parentWindow.Handle(), SW_SHOWNOACTIVATE);
        HideFocusCues(true); // as in a dialog opened with the mouse
    }

    void HideFocusCues(bool hide) const
    {
        // UIS_SET with UISF_HIDEFOCUS hides focus cues and UIS_CLEAR shows them; the state goes to
        // the parent and, once one exists, to the button.
        const WPARAM state = MAKEWPARAM(hide ? UIS_SET : UIS_CLEAR, UISF_HIDEFOCUS);
        ::SendMessageA(m_parentWindow.Handle(), WM_UPDATEUISTATE, state, 0);
        if (m_button.m_hWnd) {
            ::SendMessageA(m_button.m_hWnd, WM_UPDATEUISTATE, state, 0);
        }
    }
    // Releases any capture a failing step left, so it does not reach the next test.
    ~CCoolButtonTest() override { ::ReleaseCapture(); }

    HWND MakeDefaultPushButton()
    {
        return ::CreateWindowExA(0, "BUTTON", "Caption", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                 kTemplateRect.left, kTemplateRect.top, kTemplateRect.right - kTemplateRect.left,
                                 kTemplateRect.bottom - kTemplateRect.top, m_parentWindow.Handle(),
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kButtonId)),
                                 ::GetModuleHandleA(nullptr), nullptr);
    }

    void TakeOverWithFaces(UINT normal = IDB_FACE_NORMAL, UINT pressed = IDB_FACE_PRESSED,
                           UINT hover = IDB_FACE_HOVER)
    {
        ASSERT_TRUE(m_button.SubclassWindow(MakeDefaultPushButton()));
        m_button.LoadBitmaps(normal, pressed, hover);
        // Hidden again on the button, which did not exist when the constructor hid them.
        HideFocusCues(true);
        ::UpdateWindow(m_button.m_hWnd);
    }

    // The face on the screen, over a marker painted before the last action:
    // "not redrawn" when the marker is still there.
    std::string FaceOnScreen() const
    {
        // Every face pixel must match the top-left one; any difference reads "mixed", and a
        // uniform colour is named by the switch below.
        const COLORREF first = WindowPixel(m_button.m_hWnd, 0, 0);
        for (int y = 0; y < kFaceHeight; ++y) {
            for (int x = 0; x < kFaceWidth; ++x) {
                if (WindowPixel(m_button.m_hWnd, x, y) != first) {
                    return "mixed";
                }
            }
        }
        switch (first) {
        case kNormalFace:
            return "normal";
        case kPressedFace:
            return "pressed";
        case kHoverFace:
            return "hover";
        case kMarker:
            return "not redrawn";
        case kDimmedNormalFace:
            return "dimmed";
        default:
            return "other";
        }
    }

    std::string Capture() const
    {
        const bool held = ::GetCapture() == m_button.m_hWnd;
        if (held) {
            // Capture held with the flag set means the button took it; held without the flag means
            // the button control took it itself.
            return m_button.m_bCaptured ? "taken" : "the control's own";
        }
        return m_button.m_bCaptured ? "flag without capture" : "none";
    }

    struct Step {
        UINT message;
        UINT flags;
        POINT at;
        const char* face;
        const char* capture;
    };

    void Run(const std::vector<Step>& steps)
    {
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& step = steps[i];
            // A marker before each message makes a face visible only if handling that message
            // repainted the button.
            PaintMarker(m_button.m_hWnd);
            ::SendMessageA(m_button.m_hWnd, step.message, step.flags, MAKELPARAM(step.at.x, step.at.y));
            EXPECT_EQ(FaceOnScreen(), step.face) << "step " << i;
            EXPECT_EQ(Capture(), step.capture) << "step " << i;
        }
    }

    TestWindow m_parentWindow;
    ButtonParent m_parent;
    CoolButtonUnderTest m_button;
};

// Points in the button's client coordinates; the faces are 6 x 4.
constexpr POINT kInside = {2, 2};
constexpr POINT kBottomRightPixel = {5, 3};
// With faces 6 x 4, x 6 and y 4 are just past the last pixel.
constexpr POINT kRightEdge = {6, 0}; // right and bottom edges are outside
constexpr POINT kBottomEdge = {2, 4};
constexpr POINT kLeftOutside = {-1, 2};
constexpr POINT kFarOutside = {40, 20};

TEST_F(CCoolButtonTest, TakingOverMakesAnOwnerDrawnButtonOfTheNormalFacesSize)
{
    const HWND hWnd = MakeDefaultPushButton();
    ASSERT_TRUE(m_button.SubclassWindow(hWnd));
    const DWORD style = m_button.GetStyle();
    // Only the type bits are compared; the default push type has been replaced.
    EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
    EXPECT_TRUE(style & WS_TABSTOP);

    m_button.LoadBitmaps(IDB_FACE_NORMAL, IDB_FACE_PRESSED, IDB_FACE_HOVER);
    RECT rect;
    ::GetWindowRect(hWnd, &rect);
    ::MapWindowPoints(nullptr, m_parentWindow.Handle(), reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, kTemplateRect.left);
    EXPECT_EQ(rect.top, kTemplateRect.top);
    // LoadBitmaps keeps the position and sizes the window to the normal face.
    EXPECT_EQ(rect.right - rect.left, kFaceWidth);
    EXPECT_EQ(rect.bottom - rect.top, kFaceHeight);

    PaintMarker(hWnd);
    ::InvalidateRect(hWnd, nullptr, TRUE);
    ::UpdateWindow(hWnd);
    EXPECT_EQ(FaceOnScreen(), "normal"); // no caption, no frame, no focus mark
}

TEST_F(CCoolButtonTest, ACreatedButtonIsOwnerDrawnAndNotDefault)
{
    ASSERT_TRUE(m_button.Create("BUTTON", "Caption", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, kTemplateRect,
                                &m_parent, kButtonId));
    // Asked for a default push button, Create still yields an owner-drawn one.
    EXPECT_EQ(m_button.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
}

TEST_F(CCoolButtonTest, HoverPressDragAwayAndBackThenClick)
{
    TakeOverWithFaces();
    // Entering takes the capture so leaving can be seen, and a move inside repaints nothing.
    // Dragging past the right edge with the button down shows hover, coming back shows pressed
    // again, and the release inside clicks once and lets the capture go.
    Run({
        {WM_MOUSEMOVE, 0, kInside, "hover", "taken"},
        {WM_MOUSEMOVE, 0, kBottomRightPixel, "not redrawn", "taken"},
        {WM_LBUTTONDOWN, MK_LBUTTON, kInside, "pressed", "taken"},
        {WM_MOUSEMOVE, MK_LBUTTON, kRightEdge, "hover", "taken"},
        {WM_MOUSEMOVE, MK_LBUTTON, kInside, "pressed", "taken"},
        {WM_LBUTTONUP, 0, kInside, "normal", "none"},
    });
    EXPECT_EQ(m_parent.m_clicks, 1);
    // Without a press, leaving through the bottom edge drops both hover and capture.
    Run({
        {WM_MOUSEMOVE, 0, kInside, "hover", "taken"},
        {WM_MOUSEMOVE, 0, kBottomEdge, "normal", "none"},
    });
}

class CCoolButtonHeldTest : public CCoolButtonTest, public testing::WithParamInterface<UINT> {};

TEST_P(CCoolButtonHeldTest, KeyOrOtherButtonHeldOutsideDropsHoverButKeepsTheCapture)
{
    TakeOverWithFaces();
    const UINT held = GetParam();
    // Outside with a key or another button held, hover is dropped but the capture is kept; a
    // further held move changes nothing, and only a move with no flags repaints and lets go.
    Run({
        {WM_MOUSEMOVE, 0, kInside, "hover", "taken"},
        {WM_MOUSEMOVE, held, kLeftOutside, "normal", "taken"},
        {WM_MOUSEMOVE, held, kFarOutside, "not redrawn", "taken"},
        {WM_MOUSEMOVE, 0, kFarOutside, "normal", "none"},
    });
}

INSTANTIATE_TEST_SUITE_P(Flags, CCoolButtonHeldTest,
                         testing::Values(MK_SHIFT, MK_CONTROL, MK_RBUTTON, MK_MBUTTON, MK_SHIFT | MK_RBUTTON));

TEST_F(CCoolButtonTest, LeftButtonHeldFromElsewhereShowsHoverNotPressed)
{
    TakeOverWithFaces();
    // A left button already down on entering began its press elsewhere, so it only hovers.
    Run({{WM_MOUSEMOVE, MK_LBUTTON, kInside, "hover", "taken"}});
}

TEST_F(CCoolButtonTest, DoubleClickShowsPressedWithoutTakingTheCaptureItself)
{
    TakeOverWithFaces();
    Run({
        {WM_LBUTTONDOWN, MK_LBUTTON, kInside, "pressed", "taken"},
        {WM_LBUTTONUP, 0, kInside, "normal", "none"},
        // An owner-drawn button control reports a double-click and takes no capture either.
        {WM_LBUTTONDBLCLK, MK_LBUTTON, kInside, "pressed", "none"},
        // Taking the capture redraws even when no flag changes.
        {WM_MOUSEMOVE, 0, kInside, "pressed", "taken"},
        {WM_LBUTTONUP, 0, kInside, "normal", "none"},
    });
}

TEST_F(CCoolButtonTest, DisablingClearsThePressAndReleasesTheCapture)
{
    TakeOverWithFaces();
    Run({
        {WM_MOUSEMOVE, 0, kInside, "hover", "taken"},
        {WM_LBUTTONDOWN, MK_LBUTTON, kInside, "pressed", "taken"},
    });

    PaintMarker(m_button.m_hWnd);
    // Disabling mid-press must end the press and the capture; the repaint shows the dimmed normal
    // face.
    m_button.EnableWindow(FALSE);
    ::InvalidateRect(m_button.m_hWnd, nullptr, TRUE);
    ::UpdateWindow(m_button.m_hWnd);
    EXPECT_EQ(FaceOnScreen(), "dimmed");
    EXPECT_EQ(Capture(), "none");
    // A disabled button ignores the pointer.
    Run({{WM_MOUSEMOVE, 0, kInside, "not redrawn", "none"}});

    // The press is forgotten: coming back with the left button held is no press.
    m_button.EnableWindow(TRUE);
    Run({{WM_MOUSEMOVE, MK_LBUTTON, kInside, "hover", "taken"}});
}

TEST_F(CCoolButtonTest, MissingFacesPaintNothing)
{
    TakeOverWithFaces(IDB_FACE_NORMAL, IDB_MISSING, IDB_FACE_HOVER);
    // The pressed face is missing, so pressing paints nothing and the marker stays.
    Run({{WM_LBUTTONDOWN, MK_LBUTTON, kInside, "not redrawn", "taken"}});

    CoolButtonUnderTest unloaded;
    ASSERT_TRUE(unloaded.Create("BUTTON", "", WS_CHILD | WS_VISIBLE, kTemplateRect, &m_parent, kButtonId + 1));
    unloaded.LoadBitmaps(IDB_MISSING, IDB_FACE_PRESSED, IDB_FACE_HOVER);
    RECT rect;
    ::GetWindowRect(unloaded.m_hWnd, &rect);
    // Without the normal face, LoadBitmaps sizes the window to nothing.
    EXPECT_EQ(rect.right - rect.left, 0);
    EXPECT_EQ(rect.bottom - rect.top, 0);
}

// Enter on the focused button presses it (the dialog would make it IDOK);
// the button with the keyboard's focus shows its hover face once the system
// shows focus cues, and the glow ends when the pointer leaves the window.
TEST_F(CCoolButtonTest, EnterPressesTheFocusedButton)
{
    TakeOverWithFaces();
    ::SetFocus(m_button.m_hWnd);
    // WM_GETDLGCODE gets the key message in lParam; the button asks for Enter but not Esc, which
    // stays with the dialog.
    MSG enter = {m_button.m_hWnd, WM_KEYDOWN, VK_RETURN, 1, 0, {}};
    EXPECT_TRUE(::SendMessageA(m_button.m_hWnd, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) &
                DLGC_WANTMESSAGE);
    MSG escape = {m_button.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 1, 0, {}};
    EXPECT_FALSE(::SendMessageA(m_button.m_hWnd, WM_GETDLGCODE, VK_ESCAPE, reinterpret_cast<LPARAM>(&escape)) &
                 DLGC_WANTMESSAGE);

    ::SendMessageA(m_button.m_hWnd, WM_KEYDOWN, VK_RETURN, 1);
    ::SendMessageA(m_button.m_hWnd, WM_KEYDOWN, VK_RETURN, 1 | 1 << 30); // held: no second press
    ::SendMessageA(m_button.m_hWnd, WM_CHAR, '\r', 1);
    // Of the three messages, only the first keydown clicks.
    EXPECT_EQ(m_parent.m_clicks, 1);

    m_button.EnableWindow(FALSE);
    ::SendMessageA(m_button.m_hWnd, WM_KEYDOWN, VK_RETURN, 1);
    // A disabled button ignores Enter.
    EXPECT_EQ(m_parent.m_clicks, 1);
}

TEST_F(CCoolButtonTest, TheKeyboardsFocusShowsOnceCuesShow)
{
    TakeOverWithFaces();
    ::SetFocus(m_button.m_hWnd);
    ::UpdateWindow(m_button.m_hWnd);
    // Focused while cues are hidden, the button still shows its normal face.
    EXPECT_EQ(FaceOnScreen(), "normal");
    HideFocusCues(false); // the keyboard was used
    ::UpdateWindow(m_button.m_hWnd);
    EXPECT_EQ(FaceOnScreen(), "hover");
    ::SetFocus(m_parentWindow.Handle());
    ::UpdateWindow(m_button.m_hWnd);
    // Losing the focus takes the glow away again.
    EXPECT_EQ(FaceOnScreen(), "normal");
}

TEST_F(CCoolButtonTest, TheGlowEndsWhenThePointerLeavesTheWindow)
{
    TakeOverWithFaces();
    // WM_MOUSELEAVE ends hover and releases the capture unless a press is in progress.
    Run({
        {WM_MOUSEMOVE, 0, kInside, "hover", "taken"},
        {WM_MOUSELEAVE, 0, {}, "normal", "none"},
        {WM_MOUSEMOVE, 0, kInside, "hover", "taken"},
        // A press in progress keeps its face and capture until released.
        {WM_LBUTTONDOWN, MK_LBUTTON, kInside, "pressed", "taken"},
        {WM_MOUSELEAVE, 0, {}, "not redrawn", "taken"},
    });
}

} // namespace
