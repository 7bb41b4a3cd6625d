/*
 * Tests CDib loading a 24-bit picture from the module's resources or attaching an indexed DIB
 * section, building its palette, releasing its handles and drawing into a Canvas, either through
 * DrawDib or by blitting. Helpers build indexed sections with distinct colour tables and compare
 * palettes entry by entry, flags included. The draw tests run every rectangle case on both paths.
 * Each canvas pixel is compared with ExpectedAt, which maps the point back into kQuad with integer
 * arithmetic, and with kMarker outside the destination.
 */
#include <windows.h>

#include "CDib.h"
#include "Canvas.h"
#include "CRect.h"
#include "CWindowDC.h"
#include "DrawBitmap.h"
#include "SkinTestResources.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

HINSTANCE TestModule()
{
    return ::GetModuleHandleA(nullptr);
}

std::vector<PALETTEENTRY> EntriesOf(HPALETTE palette)
{
    // For a palette, GetObject writes only its entry count as a WORD, hence the buffer size; on
    // failure count stays 0 and the vector is empty.
    WORD count = 0;
    ::GetObjectA(palette, sizeof(count), &count);
    std::vector<PALETTEENTRY> entries(count);
    ::GetPaletteEntries(palette, 0, count, entries.data());
    return entries;
}

bool SameEntries(const std::vector<PALETTEENTRY>& a, const std::vector<PALETTEENTRY>& b)
{
    // A size mismatch, such as an empty palette against a full one, fails before any entry is
    // read.
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].peRed != b[i].peRed || a[i].peGreen != b[i].peGreen || a[i].peBlue != b[i].peBlue ||
            a[i].peFlags != b[i].peFlags) {
            return false;
        }
    }
    return true;
}

// A colour table whose entries all differ, so that any reordering shows.
std::vector<RGBQUAD> DistinctColours(int count)
{
    std::vector<RGBQUAD> colours(count);
    for (int i = 0; i < count; ++i) {
        // RGBQUAD is blue, green, red. For i = 3 this gives blue 21, green 252, red 3; green alone
        // is 255 - i, so every entry up to 256 differs even where i * 7 wraps.
        colours[i] = {static_cast<BYTE>(i * 7), static_cast<BYTE>(255 - i), static_cast<BYTE>(i), 0};
    }
    return colours;
}

HBITMAP MakeIndexedSection(WORD bitCount, const std::vector<RGBQUAD>& colours)
{
    // Room for a full 256-entry table directly after the header, the layout BITMAPINFO expects;
    // unused entries stay zero.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    // A 2 x 2, one-plane, uncompressed picture whose colour count (biClrUsed) is the table's size.
    info.header = {sizeof(BITMAPINFOHEADER),           2, 2, 1, bitCount, BI_RGB, 0, 0, 0,
                   static_cast<DWORD>(colours.size()), 0};
    std::copy(colours.begin(), colours.end(), info.colours);
    void* bits = nullptr;
    // The table comes from info; the pixel pointer is not used, since only the table and palette
    // are tested.
    return ::CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
}

bool IsAllZero(const BITMAP& bm)
{
    // Byte-for-byte comparison with a value-initialised BITMAP: every field, bmBits included, must
    // be zero.
    static const BITMAP zero{};
    return std::memcmp(&bm, &zero, sizeof(bm)) == 0;
}

bool IsLiveGdiObject(HGDIOBJ handle)
{
    // GetObjectType gives 0 for a handle that no longer names a GDI object, for instance after
    // DeleteObject.
    return ::GetObjectType(handle) != 0;
}

TEST(CDibTest, TwentyFourBitPictureLoadsWithTheScreensHalftonePalette)
{
    CDib dib;
    ASSERT_TRUE(dib.Load(TestModule(), MAKEINTRESOURCEA(IDB_QUAD)));

    EXPECT_EQ(dib.m_bm.bmWidth, kQuadWidth);
    EXPECT_EQ(dib.m_bm.bmHeight, kQuadHeight);
    EXPECT_EQ(dib.m_bm.bmBitsPixel, 24);
    EXPECT_NE(dib.m_bm.bmBits, nullptr); // a DIB section, not a device bitmap
    EXPECT_EQ(GetBitmapSize(dib), CSize(kQuadWidth, kQuadHeight));
    RGBQUAD colours[256];
    // A 24-bit picture has no colour table, so no entries are read.
    EXPECT_EQ(dib.GetColorTable(colours, 256), 0u);

    CWindowDC screen(nullptr);
    // With no table of its own, the picture's palette must equal the screen's halftone palette
    // entry for entry.
    HPALETTE halftone = ::CreateHalftonePalette(screen.m_hDC);
    EXPECT_TRUE(SameEntries(EntriesOf(static_cast<HPALETTE>(dib.m_palette.m_hObject)), EntriesOf(halftone)));
    ::DeleteObject(halftone);

    // Both handles are known to the class library as these objects.
    EXPECT_EQ(CGdiObject::FromHandle(dib.m_hObject), &dib);
    // FromHandle returns the CDib and its m_palette themselves, so both handles are bound to these
    // objects.
    EXPECT_EQ(CGdiObject::FromHandle(dib.m_palette.m_hObject), &dib.m_palette);
}

// Wine gives a DIB section a table entry for every pixel value, whatever the
// header's colour count says: the tables here are full.
class CDibColourTableTest : public testing::TestWithParam<WORD> {};

TEST_P(CDibColourTableTest, PaletteIsExactlyTheTableInOrderWithFlagsZero)
{
    const WORD bitCount = GetParam();
    // 1 << bitCount gives 2, 16 or 256 distinct entries.
    const std::vector<RGBQUAD> table = DistinctColours(1 << bitCount);
    CDib dib;
    ASSERT_TRUE(dib.Attach(MakeIndexedSection(bitCount, table)));

    RGBQUAD read[256];
    // The count returned is the full table's size.
    EXPECT_EQ(dib.GetColorTable(read, 256), table.size());
    std::vector<PALETTEENTRY> expected;
    for (const RGBQUAD& colour : table) {
        // PALETTEENTRY runs red, green, blue, flags, the reverse of RGBQUAD's colour order, so the
        // palette must be in table order with each colour reordered and flags 0.
        expected.push_back({colour.rgbRed, colour.rgbGreen, colour.rgbBlue, 0});
    }
    EXPECT_TRUE(SameEntries(EntriesOf(static_cast<HPALETTE>(dib.m_palette.m_hObject)), expected));
}

INSTANTIATE_TEST_SUITE_P(BitsPerPixel, CDibColourTableTest, testing::Values<WORD>(1, 4, 8));

TEST(CDibTest, MissingPictureLeavesTheImageEmptyAndUndrawable)
{
    CDib dib;
    // Both a missing resource and a null handle must fail and leave every member empty.
    EXPECT_FALSE(dib.Load(TestModule(), MAKEINTRESOURCEA(IDB_MISSING)));
    EXPECT_FALSE(dib.Attach(nullptr));

    EXPECT_EQ(dib.m_hObject, nullptr);
    EXPECT_TRUE(IsAllZero(dib.m_bm));
    EXPECT_EQ(dib.m_palette.m_hObject, nullptr);
    EXPECT_EQ(GetBitmapSize(dib), CSize(0, 0));
    Canvas canvas(8, 4);
    // Neither path may draw: DrawDib is never opened and the canvas keeps its marker.
    EXPECT_FALSE(dib.Draw(&canvas.Dc(), nullptr, nullptr, TRUE, nullptr, FALSE));
    EXPECT_FALSE(dib.Draw(&canvas.Dc(), nullptr, nullptr, FALSE, nullptr, FALSE));
    EXPECT_EQ(dib.m_hDrawDib, nullptr);
    EXPECT_EQ(canvas.At(0, 0), kMarker);
}

TEST(CDibTest, DeleteObjectReleasesEverythingOnceAndTheImageLoadsAgain)
{
    CDib dib;
    // On an empty object DeleteObject reports FALSE.
    EXPECT_FALSE(dib.DeleteObject()); // empty: nothing to release

    ASSERT_TRUE(dib.Load(TestModule(), MAKEINTRESOURCEA(IDB_QUAD)));
    Canvas canvas(8, 4);
    ASSERT_TRUE(dib.Draw(&canvas.Dc(), nullptr, nullptr, TRUE, nullptr, FALSE));
    // The DrawDib handle is opened by the first DrawDib draw.
    const HDRAWDIB drawDib = dib.m_hDrawDib;
    ASSERT_NE(drawDib, nullptr);
    ASSERT_TRUE(dib.Draw(&canvas.Dc(), nullptr, nullptr, TRUE, nullptr, FALSE));
    EXPECT_EQ(dib.m_hDrawDib, drawDib); // opened once, kept for later draws
    const HGDIOBJ bitmap = dib.m_hObject;
    const HGDIOBJ palette = dib.m_palette.m_hObject;

    EXPECT_TRUE(dib.DeleteObject());
    EXPECT_EQ(dib.m_hObject, nullptr);
    EXPECT_EQ(dib.m_palette.m_hObject, nullptr);
    EXPECT_EQ(dib.m_hDrawDib, nullptr);
    EXPECT_TRUE(IsAllZero(dib.m_bm));
    // The saved handles are dead, so DeleteObject freed them rather than only forgetting them.
    EXPECT_FALSE(IsLiveGdiObject(bitmap));
    EXPECT_FALSE(IsLiveGdiObject(palette));
    // A second delete finds nothing and reports FALSE.
    EXPECT_FALSE(dib.DeleteObject());

    ASSERT_TRUE(dib.Load(TestModule(), MAKEINTRESOURCEA(IDB_QUAD)));
    Canvas again(8, 4);
    EXPECT_TRUE(dib.Draw(&again.Dc(), nullptr, nullptr, TRUE, nullptr, FALSE));
    // After a reload, drawing works again: (3, 1) shows kQuad[1][3].
    EXPECT_EQ(again.At(3, 1), kQuad[1][3]);
}

// Draw, through DrawDib and by blit, puts the picture's pixels where the
// rectangles say, nearest-neighbour when stretched, and nothing elsewhere.
struct DrawCase {
    const char* name;
    // Null means Draw's default: for dest the source's rectangle, for source the whole picture, as
    // ExpectedAt assumes.
    const RECT* dest;
    const RECT* source;
};

// 2 x 2 part; with no dest it lands at x 1..2, y 0..1.
const RECT kSourceInPlace = {1, 0, 3, 2};
// 8 x 4 for the 4 x 2 picture.
const RECT kDestStretched = {2, 2, 10, 6};    // the whole picture, twice its size
const RECT kSourceBottomRight = {2, 1, 4, 2}; // moved, same size
const RECT kDestMoved = {5, 3, 7, 4};
// 2 x 1 drawn into the 4 x 2 kDestWide.
const RECT kSourceTopLeft = {0, 0, 2, 1}; // stretched part
const RECT kDestWide = {8, 0, 12, 2};

const DrawCase kDrawCases[] = {
    {"WholePictureAtTheOrigin", nullptr, nullptr},
    {"SourceOnlyStaysInItsPlace", nullptr, &kSourceInPlace},
    {"DestinationOnlyStretchesTheWholePicture", &kDestStretched, nullptr},
    {"PartMovedAtTheSameSize", &kDestMoved, &kSourceBottomRight},
    {"PartStretched", &kDestWide, &kSourceTopLeft},
};

const RECT kWholeQuad = {0, 0, kQuadWidth, kQuadHeight};

COLORREF ExpectedAt(const DrawCase& drawCase, int x, int y)
{
    // PtInRect excludes the right and bottom edges, so dest {8, 0, 12, 2} covers x 8..11 and y
    // 0..1.
    const CRect source = drawCase.source ? *drawCase.source : kWholeQuad;
    const CRect dest = drawCase.dest ? *drawCase.dest : source;
    if (!dest.PtInRect(CPoint(x, y))) {
        return kMarker;
    }
    // Truncating division picks the source pixel whose scaled span holds the point. PartStretched
    // at (11, 1): x = 0 + 3 * 2 / 4 = 1, y = 0 + 1 * 1 / 2 = 0, giving kQuad[0][1].
    const int pictureX = source.left + (x - dest.left) * source.Width() / dest.Width();
    const int pictureY = source.top + (y - dest.top) * source.Height() / dest.Height();
    return kQuad[pictureY][pictureX];
}

class CDibDrawTest : public testing::TestWithParam<std::tuple<bool, DrawCase>> {};

TEST_P(CDibDrawTest, PixelsLandWhereTheRectanglesSay)
{
    const bool useDrawDib = std::get<0>(GetParam());
    const DrawCase& drawCase = std::get<1>(GetParam());
    CDib dib;
    ASSERT_TRUE(dib.Load(TestModule(), MAKEINTRESOURCEA(IDB_QUAD)));
    Canvas canvas(14, 7);
    // Draw may select the picture's palette, but must put back the one it found.
    const HGDIOBJ paletteBefore = ::GetCurrentObject(canvas.Dc().m_hDC, OBJ_PAL);

    ASSERT_TRUE(dib.Draw(&canvas.Dc(), drawCase.dest, drawCase.source, useDrawDib, nullptr, FALSE));

    for (int y = 0; y < canvas.Height(); ++y) {
        for (int x = 0; x < canvas.Width(); ++x) {
            // ASSERT stops at the first wrong pixel and reports its place.
            ASSERT_EQ(canvas.At(x, y), ExpectedAt(drawCase, x, y)) << "at " << x << ", " << y;
        }
    }
    EXPECT_EQ(::GetCurrentObject(canvas.Dc().m_hDC, OBJ_PAL), paletteBefore);
    // Only the DrawDib path opens the DrawDib handle.
    EXPECT_EQ(dib.m_hDrawDib != nullptr, useDrawDib);
}

// Two paths times five cases make ten tests, named with a DrawDib_ or Blit_ prefix and the case
// name.
INSTANTIATE_TEST_SUITE_P(Paths, CDibDrawTest, testing::Combine(testing::Bool(), testing::ValuesIn(kDrawCases)),
                         [](const testing::TestParamInfo<std::tuple<bool, DrawCase>>& info) {
                             return std::string(std::get<0>(info.param) ? "DrawDib_" : "Blit_") +
                                    std::get<1>(info.param).name;
                         });

TEST(CDibTest, BlitStretchesWithColorOnColorAndCopiesEqualSizesPlainly)
{
    CDib dib;
    ASSERT_TRUE(dib.Load(TestModule(), MAKEINTRESOURCEA(IDB_QUAD)));
    Canvas canvas(14, 7);
    ::SetStretchBltMode(canvas.Dc().m_hDC, HALFTONE);

    // Same-size rectangles take the BitBlt branch.
    ASSERT_TRUE(dib.Draw(&canvas.Dc(), &kDestMoved, &kSourceBottomRight, FALSE, nullptr, TRUE));
    EXPECT_EQ(::GetStretchBltMode(canvas.Dc().m_hDC), HALFTONE); // a BitBlt: the mode is not touched

    // A stretch sets COLORONCOLOR and leaves it set after the draw.
    ASSERT_TRUE(dib.Draw(&canvas.Dc(), &kDestStretched, nullptr, FALSE, nullptr, TRUE));
    EXPECT_EQ(::GetStretchBltMode(canvas.Dc().m_hDC), COLORONCOLOR); // and it stays so
}

} // namespace
