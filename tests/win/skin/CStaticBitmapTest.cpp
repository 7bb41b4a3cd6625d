/*
 * Tests CStaticBitmap painting its CDib into a visible SS_BITMAP static child of a TestWindow.
 * Each test paints kMarker straight onto the control, invalidates it with erase asked for and
 * updates it, then reads screen pixels. The picture's pixels must appear where it lies, and the
 * marker must remain everywhere else, showing nothing erased the background. Other tests cover a
 * picture loaded after subclassing, a control with no picture, and what window destruction
 * releases.
 */
#include <windows.h>

#include "CStaticBitmap.h"
#include "SkinTestResources.h"
#include "TestPictures.h"
#include "TestWindow.h"
#include "WindowPixels.h"

#include <gtest/gtest.h>

namespace {

constexpr int kControlId = 129;
constexpr int kControlWidth = 12; // larger than the picture
constexpr int kControlHeight = 8;

// A shown window with a bitmap static control, as the main window's template has.
class CStaticBitmapTest : public testing::Test {
protected:
    // The control sits at (10, 10) in the parent. Showing without activation and then UpdateWindow
    // lets any pending first paint finish before a test paints its marker.
    CStaticBitmapTest()
    {
        m_control = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_BITMAP, 10, 10, kControlWidth,
                                      kControlHeight, m_parent.Handle(),
                                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kControlId)),
                                      ::GetModuleHandleA(nullptr), nullptr);
        ::ShowWindow(m_parent.Handle(), SW_SHOWNOACTIVATE);
        ::UpdateWindow(m_parent.Handle());
    }

    // Everything the control shows after a full repaint with erase asked for,
    // over a marker that only an erase or a paint would cover.
    void RepaintOverMarker()
    {
        // Painted without invalidating, so only the repaint that follows can replace it.
        PaintMarker(m_control);
        ::InvalidateRect(m_control, nullptr, TRUE);
        ::UpdateWindow(m_control);
    }

    TestWindow m_parent;
    HWND m_control = nullptr;
    CStaticBitmap m_background;
};

TEST_F(CStaticBitmapTest, PaintsOnlyThePictureAndNeverErases)
{
    m_background.m_dib.Load(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_QUAD));
    // The control is found by kControlId among the parent's children.
    ASSERT_TRUE(m_background.SubclassDlgItem(kControlId, CWnd::FromHandle(m_parent.Handle())));

    RepaintOverMarker();

    for (int y = 0; y < kControlHeight; ++y) {
        for (int x = 0; x < kControlWidth; ++x) {
            // The control is 12 x 8 and the picture 4 x 2, so most of it must keep the marker.
            const bool onPicture = x < kQuadWidth && y < kQuadHeight;
            ASSERT_EQ(WindowPixel(m_control, x, y), onPicture ? kQuad[y][x] : kMarker) << "at " << x << ", " << y;
        }
    }
}

TEST_F(CStaticBitmapTest, WithoutPictureOnlyValidates)
{
    ASSERT_TRUE(m_background.SubclassWindow(m_control));

    RepaintOverMarker();

    // No update region is left: WM_PAINT validated the control even with nothing to draw.
    EXPECT_FALSE(::GetUpdateRect(m_control, nullptr, FALSE));
    EXPECT_EQ(WindowPixel(m_control, 0, 0), kMarker);
    EXPECT_EQ(WindowPixel(m_control, kControlWidth - 1, kControlHeight - 1), kMarker);
}

TEST_F(CStaticBitmapTest, PictureLoadedAfterTheTakeOverIsPainted)
{
    ASSERT_TRUE(m_background.SubclassWindow(m_control));
    m_background.m_dib.Load(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_QUAD));

    RepaintOverMarker();

    EXPECT_EQ(WindowPixel(m_control, 3, 1), kQuad[1][3]);
}

TEST_F(CStaticBitmapTest, DestroyingTheWindowReleasesThePictureOnce)
{
    m_background.m_dib.Load(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_QUAD));
    ASSERT_TRUE(m_background.SubclassWindow(m_control));
    // Saved before destruction, so that afterwards it can be checked that they were deleted.
    const HGDIOBJ bitmap = m_background.m_dib.m_hObject;
    const HGDIOBJ palette = m_background.m_dib.m_palette.m_hObject;

    ::DestroyWindow(m_control);

    // Destruction also unbinds the object from the window.
    EXPECT_EQ(m_background.m_hWnd, nullptr);
    EXPECT_EQ(m_background.m_dib.m_hObject, nullptr);
    EXPECT_EQ(m_background.m_dib.m_palette.m_hObject, nullptr);
    EXPECT_EQ(::GetObjectType(bitmap), 0u);
    EXPECT_EQ(::GetObjectType(palette), 0u);
    // The object's own destruction at the end of the test finds nothing left.
}

} // namespace
