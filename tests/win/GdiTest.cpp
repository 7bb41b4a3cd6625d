/*
 * Tests the GDI wrappers on live handles: attaching and deleting objects, building palettes from
 * colours, selecting palettes and objects into a memory context and putting the previous ones
 * back, the permanent and temporary objects that FromHandle gives, and filling rectangles. Each
 * test makes its own contexts and objects. The palette tests select the stock palette back before
 * their CPalette objects end. DeleteTempMap is called before steps that count temporary objects,
 * so that objects left by earlier steps are not counted.
 */
#include <windows.h>

#include "CClientDC.h"
#include "CDC.h"
#include "CMessageScope.h"
#include "CPalette.h"
#include "CWindowDC.h"
#include "CWnd.h"
#include "CObjectSelection.h"
#include "CPaletteSelection.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A palette of the given colours, in order.
void MakePalette(CPalette& palette, const std::vector<COLORREF>& colours)
{
    // LOGPALETTE already holds one PALETTEENTRY, so this buffer has one entry to spare; it only
    // has to cover palNumEntries entries after the header.
    std::vector<BYTE> buffer(sizeof(LOGPALETTE) + colours.size() * sizeof(PALETTEENTRY));
    auto* logPalette = reinterpret_cast<LOGPALETTE*>(buffer.data());
    // 0x300 is the palette version that GDI expects in a LOGPALETTE.
    logPalette->palVersion = 0x300;
    logPalette->palNumEntries = static_cast<WORD>(colours.size());
    for (size_t i = 0; i < colours.size(); ++i) {
        // The fourth field is peFlags, left 0 so that each entry is a plain colour.
        logPalette->palPalEntry[i] = {GetRValue(colours[i]), GetGValue(colours[i]), GetBValue(colours[i]), 0};
    }
    // ASSERT_TRUE in a void helper returns only from the helper; the calling test goes on after a
    // failed CreatePalette.
    ASSERT_TRUE(palette.CreatePalette(logPalette));
}

// Attach puts the object in the permanent map, so FromHandle gives that same object. DeleteObject
// destroys the brush, after which GetObjectType gives 0, and it clears m_hObject. A second
// DeleteObject then fails.
TEST(GdiTest, DeleteObjectReleasesOnceAndForgetsTheHandle)
{
    CGdiObject brush;
    HGDIOBJ handle = ::CreateSolidBrush(RGB(1, 2, 3));
    ASSERT_TRUE(brush.Attach(handle));
    EXPECT_EQ(&brush, CGdiObject::FromHandle(handle));

    EXPECT_TRUE(brush.DeleteObject());
    EXPECT_EQ(nullptr, brush.m_hObject);
    EXPECT_EQ(0u, ::GetObjectType(handle));
    EXPECT_FALSE(brush.DeleteObject());
    // Attaching a null handle is refused and leaves the object empty.
    EXPECT_FALSE(brush.Attach(nullptr));
    EXPECT_EQ(nullptr, brush.m_hObject);
}

TEST(GdiTest, PaletteKeepsItsEntriesInOrder)
{
    CPalette palette;
    // A palette not yet created counts 0 entries. MakePalette keeps the order of the colours, so
    // entry 1 is RGB(40, 50, 60).
    EXPECT_EQ(0, palette.GetEntryCount());
    MakePalette(palette, {RGB(10, 20, 30), RGB(40, 50, 60)});
    ASSERT_EQ(2, palette.GetEntryCount());
    PALETTEENTRY entries[2] = {};
    EXPECT_EQ(2u, palette.GetPaletteEntries(0, 2, entries));
    EXPECT_EQ(40, entries[1].peRed);
    EXPECT_EQ(60, entries[1].peBlue);

    CPalette halftone;
    // A CWindowDC for a null window is the screen's context, which CreateHalftonePalette is given
    // as its device.
    CWindowDC screen(nullptr);
    ASSERT_TRUE(halftone.CreateHalftonePalette(&screen));
    EXPECT_GT(halftone.GetEntryCount(), 2);
}

TEST(GdiTest, SelectPaletteGivesThePreviousPalette)
{
    // Clears temporary objects left by earlier tests, so the count at the end belongs to this test
    // alone.
    CWnd::DeleteTempMap();
    CPalette first;
    CPalette second;
    MakePalette(first, {RGB(255, 0, 0)});
    MakePalette(second, {RGB(0, 255, 0)});
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    // A fresh memory context holds the stock palette, which no CPalette owns.
    HGDIOBJ stock = ::GetCurrentObject(dc.m_hDC, OBJ_PAL);

    CPalette* previous = dc.SelectPalette(&first, FALSE);
    ASSERT_NE(nullptr, previous); // the stock palette, through a temporary object
    EXPECT_EQ(stock, previous->m_hObject);
    EXPECT_TRUE(previous->IsKindOf(RUNTIME_CLASS(CPalette)));
    EXPECT_EQ(&first, dc.SelectPalette(&second, TRUE)); // a palette with an object: that object

    CPalette empty;
    // A CPalette with no handle selects nothing and gives null, and so does a null pointer; the
    // context keeps second, as the next check shows.
    EXPECT_EQ(nullptr, dc.SelectPalette(&empty, FALSE));
    EXPECT_EQ(nullptr, dc.SelectPalette(nullptr, FALSE));
    EXPECT_EQ(second.m_hObject, ::GetCurrentObject(dc.m_hDC, OBJ_PAL));

    dc.SelectPalette(previous, TRUE); // back to the stock one before the palettes go
    CWnd::DeleteTempMap();
    // DeleteTempMap freed the temporary object that wrapped the stock palette.
    EXPECT_EQ(0u, GetTemporaryObjectCount());
}

// Each selection selects into the context for its scope and selects the previous object back when
// it ends. The two end in reverse order of construction, so the palette goes back before the
// brush.
TEST(GdiTest, SelectionsPutThePreviousObjectBack)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    HGDIOBJ stockBrush = ::GetCurrentObject(dc.m_hDC, OBJ_BRUSH);
    HGDIOBJ stockPalette = ::GetCurrentObject(dc.m_hDC, OBJ_PAL);
    CGdiObject brush;
    brush.Attach(::CreateSolidBrush(RGB(9, 9, 9)));
    CPalette palette;
    MakePalette(palette, {RGB(1, 1, 1)});
    {
        CObjectSelection brushSelection(dc.m_hDC, brush);
        CPaletteSelection paletteSelection(dc.m_hDC, palette, TRUE);
        EXPECT_EQ(brush.m_hObject, ::GetCurrentObject(dc.m_hDC, OBJ_BRUSH));
        EXPECT_EQ(palette.m_hObject, ::GetCurrentObject(dc.m_hDC, OBJ_PAL));
        EXPECT_EQ(stockPalette, paletteSelection.Previous());
    }
    EXPECT_EQ(stockBrush, ::GetCurrentObject(dc.m_hDC, OBJ_BRUSH));
    EXPECT_EQ(stockPalette, ::GetCurrentObject(dc.m_hDC, OBJ_PAL));

    CPalette empty; // selects nothing, restores nothing
    {
        // With no palette handle, Previous is null and the destructor leaves the stock palette in
        // place.
        CPaletteSelection none(dc.m_hDC, empty, FALSE);
        EXPECT_EQ(nullptr, none.Previous());
    }
    EXPECT_EQ(stockPalette, ::GetCurrentObject(dc.m_hDC, OBJ_PAL));
}

// A CDC that created its context deletes it when the CDC ends. The object that FromHandle makes
// for a foreign handle is temporary, and DeleteTempMap leaves that handle alive.
TEST(GdiTest, ContextObjectsReleaseWhatTheyTook)
{
    HDC made = nullptr;
    {
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        made = dc.m_hDC;
        EXPECT_EQ(&dc, CDC::FromHandle(made));
        // A created context also serves as its own attribute context.
        EXPECT_EQ(made, dc.m_hAttribDC);
    }
    EXPECT_EQ(0u, ::GetObjectType(made));

    CWnd::DeleteTempMap();
    CWindowDC screen(nullptr);
    EXPECT_GT(screen.GetDeviceCaps(BITSPIXEL), 0);
    HDC other = ::CreateCompatibleDC(nullptr);
    CDC* temporary = CDC::FromHandle(other);
    ASSERT_NE(nullptr, temporary);
    EXPECT_EQ(other, temporary->m_hDC);
    CWnd::DeleteTempMap(); // lets go of the context without deleting it
    EXPECT_EQ(static_cast<DWORD>(OBJ_MEMDC), ::GetObjectType(other));
    ::DeleteDC(other);
}

// FillSolidRect takes x, y, width and height. The 3-by-3 fill at (2, 2) covers pixels 2 to 4, so
// (4, 4) is red and (5, 5) stays black.
TEST(GdiTest, FillSolidRectPaintsTheRectangleOnly)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CWindowDC screen(nullptr);
    // The bitmap is made compatible with the screen, because one made compatible with a new memory
    // context would be monochrome.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen.m_hDC, 8, 8);
    {
        // The selection puts the context's own bitmap back before the bitmap is deleted below.
        CObjectSelection selection(dc.m_hDC, bitmap);
        dc.FillSolidRect(0, 0, 8, 8, RGB(0, 0, 0));
        dc.FillSolidRect(2, 2, 3, 3, RGB(255, 0, 0));
        EXPECT_EQ(RGB(255, 0, 0), dc.GetPixel(4, 4));
        EXPECT_EQ(RGB(0, 0, 0), dc.GetPixel(5, 5));
    }
    ::DeleteObject(bitmap);
}

} // namespace
