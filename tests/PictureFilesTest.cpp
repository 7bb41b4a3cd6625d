/*
 * Tests how game pictures, sprites, fonts, palettes and BMP files are turned into editable files
 * and back. It works first in memory on byte fixtures built field by field, then end to end by
 * running the lodpatch executable on a generated demo game. The little-endian helpers U16, U32 and
 * Bytes build every fixture, and EditorBmp builds the BMP variants that image editors save. Each
 * DemoPictures test starts from a fresh demo whose icons and sprites archives are already
 * extracted into icons/ and sprites/. Those tests edit the extracted files, then pack, extract,
 * diff and apply, and check the output, exit status and archive bytes.
 */
#include "ArchiveReader.h"
#include "BmpFile.h"
#include "CommandRun.h"
#include "EntryReplacement.h"
#include "EntryKind.h"
#include "Fixtures.h"
#include "GameFolder.h"
#include "GameFont.h"
#include "GlyphSheet.h"
#include "PictureEntry.h"
#include "SpriteEntry.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Every end-to-end test runs this command, taken from LODPATCH_EXE, with its arguments appended
// after one space.
const std::string kLodpatch = LODPATCH_EXE;

// The tests check only the Outcome's status, out and err. A status of 1 means refused, and 0 means
// done.
Outcome Lodpatch(const std::string& folder, const std::string& args)
{
    return RunIn(folder, kLodpatch + " " + args);
}

// Low byte first, and bits above 16 are dropped: 0x1234 gives the bytes 0x34, 0x12.
std::string U16(std::uint32_t value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// Low 16-bit word first, so 0x12345678 becomes 78 56 34 12, as the archive and BMP fields expect.
std::string U32(std::uint32_t value)
{
    return U16(value & 0xFFFF) + U16(value >> 16);
}

// Each value is narrowed to one char, so values are meant to be 0 to 255; 255 is stored as the
// byte 0xFF.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

// Colour c of a palette whose every colour differs: (c, 255 - c, c / 2).
std::string DistinctPalette()
{
    std::string palette;
    // The 768 bytes are three per colour, in red, green, blue order. Red alone tells colours
    // apart, so any exact RGB lookup finds one index.
    for (int c = 0; c < 256; ++c)
        palette += Bytes({c, 255 - c, c / 2});
    return palette;
}

// A 4 x 4 picture with two smaller levels (2 x 2, 1 x 1), stored as it is, as
// an MMVI entry holds it: 16 + 32 + 21 + 768 bytes.
std::string PictureFixture()
{
    // The 16-byte name copy and the eight 32-bit header words make pixels start at offset 48, with
    // level 1 at 64 and level 2 at 68. Level 0 is four 2 x 2 blocks of one colour each, so
    // averaging a block gives back that colour.
    return std::string("pic", 3) + std::string(13, '\0')             // name copy, 16 bytes
           + U32(16)                                                 // pixels of the largest level: 4 x 4
           + U32(21)                                                 // stored pixels: 16 + 4 + 1
           + U16(4) + U16(4)                                         // width, height
           + U16(2) + U16(2)                                         // log2 of width and height
           + U16(3) + U16(3)                                         // width - 1, height - 1
           + U16(7) + U16(0)                                         // palette number, the entry's own
           + U32(0)                                                  // not compressed
           + U32(0x12345678)                                         // flags
           + Bytes({1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}) // level 0, rows from the top
           + Bytes({1, 2, 3, 4})                                     // level 1
           + Bytes({9})                                              // level 2
           + DistinctPalette();
}

// A sprite 4 x 2 whose second row is empty, stored as it is.
std::string SpriteFixture()
{
    return std::string("spr", 3) + std::string(9, '\0') // name, 12 bytes
           + U32(2)                                     // stored pixels
           + U16(4) + U16(2)                            // width, height
           + U16(5) + U16(0) + U16(0) + U16(0)          // palette number, the sprite's own words
           + U32(0)                                     // not compressed
           + U16(1) + U16(2) + U32(0)                   // row 0: columns 1 to 2, pixels at 0
           + U16(0xFFFF) + U16(0xFFFF) + U32(2)         // row 1: no pixels
           + Bytes({5, 6});                             // row 0's pixels
}

// A font of three glyphs, A to C, two rows high.
std::string FontFixture()
{
    std::string font = Bytes({'A', 'C', 0, 0, 0}) + U16(2) + Bytes({0}) + std::string(24, '\0');
    std::string metrics, offsets;
    const int widths[3] = {1, 2, 1};
    for (int c = 0; c < 256; ++c) {
        const int glyph = c - 'A';
        const bool drawn = glyph >= 0 && glyph < 3;
        metrics += U32(drawn ? 1 : 0) + U32(drawn ? widths[glyph] : 0) + U32(0);
    }
    offsets = U32(0) + U32(2) + U32(6); // A, B, C: where their pixels start
    font += metrics + std::string(4 * 'A', '\0') + offsets + std::string(4 * (256 - 'A' - 3), '\0');
    return font + Bytes({255, 1,         // A: 1 x 2
                         255, 255, 1, 0, // B: 2 x 2
                         255, 255});     // C: 1 x 2
}

// The 16 passed to the decoder and encoder is the length of the name copy in front of the header.
TEST(PictureEntry, DecodesTheFixtureAndRebuildsTheSmallerLevelsOfAnEdit)
{
    const std::string stored = PictureFixture();
    IndexedPicture picture;
    int levels = 0;
    // The decoder reports the number of stored levels separately from the picture, which holds
    // only the largest level and the palette.
    ASSERT_TRUE(DecodePictureEntry(stored, 16, picture, levels));
    EXPECT_EQ(levels, 3);
    EXPECT_EQ(picture.width, 4u);
    EXPECT_EQ(picture.pixels, std::vector<std::uint8_t>({1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
    EXPECT_EQ(std::string(picture.palette.begin(), picture.palette.end()), DistinctPalette());

    picture.pixels[0] = 200; // an edit
    std::string problem;
    const std::string edited = EncodePictureEntry(stored, 16, picture, problem);
    ASSERT_FALSE(edited.empty()) << problem;
    IndexedPicture back;
    ASSERT_TRUE(DecodePictureEntry(edited, 16, back, levels));
    // The decoded edit must equal the edited picture exactly, including its size and palette, so
    // encoding loses nothing at level 0.
    EXPECT_EQ(back, picture);
    EXPECT_EQ(levels, 3);
    // Bytes 20 to 23, header word 1, are left out of the comparison; only the name copy, word 0
    // and words 2 to 7 must stay byte for byte.
    EXPECT_EQ(edited.substr(0, 16 + 4), stored.substr(0, 20)) << "name copy and word 0 stay";
    EXPECT_EQ(edited.substr(24, 24), stored.substr(24, 24)) << "header words 2 to 7 stay";
    // Level 1's first pixel: the mean of colours 200, 1, 1, 1 is (51, 204, 25), colour 51.
    EXPECT_EQ(static_cast<unsigned char>(edited[48 + 16]), 51);
    // Offset 65 is level 1's second pixel, the mean of the untouched block of colour 2, which
    // rebuilds to the same index.
    EXPECT_EQ(static_cast<unsigned char>(edited[48 + 17]), 2) << "an unedited block keeps its index";

    // A picture whose width no longer matches the entry is refused with an empty result, and the
    // reason goes into problem.
    picture.width = 2;
    EXPECT_TRUE(EncodePictureEntry(stored, 16, picture, problem).empty());
    EXPECT_NE(problem.find("keep its size"), std::string::npos) << problem;
}

TEST(SpriteEntry, DecodesTheFixtureAndEncodesAnEditThatDecodesBack)
{
    // The sprite header is 32 bytes. It holds a 12-byte name, the stored pixel count, width and
    // height at 16, the palette number and three words at 20, and a compression word at 28. Eight
    // bytes per row follow: first column, last column and pixel offset.
    const std::string stored = SpriteFixture();
    IndexedPicture sprite;
    ASSERT_TRUE(DecodeSpriteEntry(stored, sprite));
    // Row 0 spans columns 1 to 2 with pixels 5 and 6, and every other cell, including the whole
    // 0xFFFF-marked row 1, decodes to 0.
    EXPECT_EQ(sprite.pixels, std::vector<std::uint8_t>({0, 5, 6, 0, 0, 0, 0, 0}));

    // Row 0 now has ink in columns 0 and 3 with zeros between, and row 1 has ink only in column 2.
    sprite.pixels = {7, 0, 0, 8, 0, 0, 9, 0};
    std::string problem;
    const std::string edited = EncodeSpriteEntry(stored, sprite, problem);
    IndexedPicture back;
    ASSERT_TRUE(DecodeSpriteEntry(edited, back)) << problem;
    EXPECT_EQ(back.pixels, sprite.pixels);
    EXPECT_EQ(edited.substr(16, 8), stored.substr(16, 8)) << "size, palette number and own word stay";
    // Row 0's table entry spans column 0 to column 3, zeros between them included, and its pixels
    // start at offset 0.
    EXPECT_EQ(edited.substr(32, 8), U16(0) + U16(3) + U32(0)) << "row 0 from its first to its last ink";
}

TEST(GameFont, TheSheetAndMetricsGiveTheFontBackAndTakeANewGlyph)
{
    // The fixture's head gives first glyph 'A', last glyph 'C' and line height 2. Then come 256
    // metric triples (1, width, 0 for drawn glyphs), 256 pixel offsets, and each glyph's width x 2
    // bytes, row by row.
    GameFont font;
    ASSERT_TRUE(DecodeFont(FontFixture(), font));
    EXPECT_EQ(font.glyphs['B'], Bytes({255, 255, 1, 0}));
    // Encoding the decoded font must give the fixture byte for byte, unused metric and offset
    // slots included.
    EXPECT_EQ(EncodeFont(font), FontFixture());

    const IndexedPicture sheet = DrawGlyphSheet(font);
    const std::string metrics = WriteFontMetrics(font, "f.fnt.bmp");
    GameFont back;
    std::string problem;
    FontFile faulty = FontFile::Sheet;
    // ReadGlyphSheet takes the unedited font as its reference and fills back. On refusal it sets
    // problem and puts into faulty the file to blame, either the sheet or the metrics.
    ASSERT_TRUE(ReadGlyphSheet(sheet, metrics, font, back, problem, faulty)) << problem;
    EXPECT_EQ(back, font);

    // A translator adds 0xC8 (Č), one pixel wide, and draws it in its box.
    IndexedPicture edited = sheet;
    // 0xC8 is 200, which is row 12, column 8 when 16 glyphs fill a sheet row. With 17 pixels per
    // column, 2 + 7 + 1 per row, a 1-pixel margin and the box 7 pixels into its row, this is the
    // top-left pixel of 0xC8's box.
    const std::uint32_t boxX = 1 + 8 * 17, boxY = 1 + 12 * (7 + 2 + 1) + 7;
    edited.pixels[boxY * sheet.width + boxX] = 255;
    // The added lines raise the font's last glyph to 0xC8 and give 0xC8 a width of 1, with 0 and 1
    // as its other two numbers.
    const std::string wider = metrics + "last 0xC8\n0xC8 0 1 1\n";
    ASSERT_TRUE(ReadGlyphSheet(edited, wider, font, back, problem, faulty)) << problem;
    EXPECT_EQ(back.Last(), 0xC8u);
    // One pixel wide and two high: row 0 holds the ink, and row 1 is empty.
    EXPECT_EQ(back.glyphs[0xC8], Bytes({255, 0}));
    GameFont decoded;
    ASSERT_TRUE(DecodeFont(EncodeFont(back), decoded));
    EXPECT_EQ(decoded, back);

    // Without a metrics line for 0xC8 its width stays 0, so the pixel drawn at column 0 lies
    // outside the glyph and the sheet is blamed.
    EXPECT_FALSE(ReadGlyphSheet(edited, metrics + "last 0xC8\n", font, back, problem, faulty));
    EXPECT_NE(problem.find("glyph 0xC8 has ink in column 0"), std::string::npos) << problem;
    EXPECT_EQ(faulty, FontFile::Sheet);
    EXPECT_FALSE(ReadGlyphSheet(sheet, "0x41 1 x 1\n", font, back, problem, faulty));
    EXPECT_NE(problem.find("line 1 is none of"), std::string::npos) << problem;
    EXPECT_EQ(faulty, FontFile::Metrics);

    // A glyph wider than its box says how to get a wider one; a line height
    // raised past the boxes reads their rows as no ink, a lowered one refuses
    // ink below it.
    EXPECT_FALSE(ReadGlyphSheet(sheet, metrics + "0x41 0 17 0\n", font, back, problem, faulty));
    EXPECT_EQ(problem,
              "glyph 0x41 is 17 pixels wide, wider than its box (16 pixels); for a wider box, pack it at "
              "most 16 wide and extract the packed font again: each box is 8 pixels wider than the widest "
              "glyph");
    EXPECT_EQ(faulty, FontFile::Metrics);
    ASSERT_TRUE(ReadGlyphSheet(sheet, metrics + "line-height 3\n", font, back, problem, faulty)) << problem;
    EXPECT_EQ(back.LineHeight(), 3u);
    // With line height 3, each glyph gains an empty bottom row: B grows from 4 to 6 bytes.
    EXPECT_EQ(back.glyphs['B'], Bytes({255, 255, 1, 0, 0, 0}));
    // 256 glyphs at 16 a row make 16 sheet rows, each one pixel taller, so the sheet grows by 16.
    EXPECT_EQ(DrawGlyphSheet(back).height, DrawGlyphSheet(font).height + 16);
    EXPECT_FALSE(ReadGlyphSheet(sheet, metrics + "line-height 1\n", font, back, problem, faulty));
    EXPECT_EQ(problem,
              "glyph 0x41 has ink in row 1 of its box, below the line height of 1; raise the line height "
              "in the metrics or clear that ink");
}

TEST(BmpFile, KeepsIndicesAndMapsTrueColourExactlyOrNamesThePixel)
{
    IndexedPicture picture;
    picture.width = 3;
    picture.height = 2;
    picture.pixels = {0, 1, 2, 253, 254, 255};
    const std::string palette = DistinctPalette();
    std::copy(palette.begin(), palette.end(), picture.palette.begin());
    BmpImage image;
    std::string problem;
    // The 3 x 2 picture is written as a BMP and read back, then mapped onto its own palette again.
    ASSERT_TRUE(DecodeBmp(EncodeBmp(picture), image, problem)) << problem;
    IndexedPicture back;
    // MapToPalette is given the target palette, a flag, the index used for transparency, the
    // output picture and the problem text.
    ASSERT_TRUE(MapToPalette(image, picture.palette, true, kKeyIndex, back, problem));
    EXPECT_EQ(back, picture);

    BmpImage trueColour;
    trueColour.width = 2;
    trueColour.height = 1;
    // Colours are packed as 0xRRGGBB: 0x02FD01 is (2, 253, 1), which is colour 2 of
    // DistinctPalette.
    trueColour.rgb = {0x02FD01, 0x123456}; // colour 2, then one of no index
    EXPECT_FALSE(MapToPalette(trueColour, picture.palette, true, kKeyIndex, back, problem));
    // Pixels are named as (x, y), and the colour as #RRGGBB.
    EXPECT_EQ(problem, "pixel (1, 0) has the colour #123456, which is not in the palette");
    // The value is 0xFF007F, (255, 0, 127), which is colour 255, because 255 - 255 is 0 and 255 /
    // 2 is 127.
    trueColour.rgb[1] = 0xFF0000 | 0x007F; // colour 255 (255, 0, 127)
    ASSERT_TRUE(MapToPalette(trueColour, picture.palette, true, kKeyIndex, back, problem)) << problem;
    EXPECT_EQ(back.pixels, std::vector<std::uint8_t>({2, 255}));
}

// A BMP of two pixels in a row, as an editor may save it: the info header's
// size, bits per pixel and compression; masks inside a larger header (from its
// word 10) or after a 40-byte one; pixels as 0xAARRGGBB (8 bits: indices).
std::string EditorBmp(std::uint32_t infoBytes, std::uint16_t bits, std::uint32_t compression,
                      const std::vector<std::uint32_t>& masks, const std::vector<std::uint32_t>& pixels)
{
    // The 40-byte info header holds its size, the width (the pixel count), height 1, one plane,
    // the bit depth, the compression, then the image size and colour counts left 0.
    std::string info = U32(infoBytes) + U32(static_cast<std::uint32_t>(pixels.size())) + U32(1) + U16(1) + U16(bits) +
                       U32(compression) + U32(0) + U32(2835) + U32(2835) + U32(0) + U32(0);
    std::string masksBytes;
    for (std::uint32_t mask : masks)
        masksBytes += U32(mask);
    // Larger headers carry the masks from byte 40 of the header onward and are zero-filled to
    // their declared size. A 40-byte header gets them right after it instead.
    if (infoBytes > 40)
        info = info + masksBytes + std::string(infoBytes - 40 - masksBytes.size(), '\0');
    else
        info += masksBytes;
    // The 12-byte core header replaces everything built above, and its width is fixed at 2 for the
    // two-pixel row.
    if (infoBytes == 12) // OS/2: width, height, planes and bits in 16-bit words
        info = U32(12) + U16(2) + U16(1) + U16(1) + U16(bits);
    std::string table;
    if (bits <= 8)
        for (int c = 0; c < (1 << bits); ++c)
            table += Bytes({c / 2, 255 - c, c, 0}); // the colours of DistinctPalette
    std::string row;
    for (std::uint32_t pixel : pixels)
        row += bits == 8 ? Bytes({static_cast<int>(pixel)}) : U32(pixel).substr(0, bits / 8);
    // Rows are padded to a multiple of 4 bytes: two 24-bit pixels take 6 bytes plus 2 of padding.
    row.append((4 - row.size() % 4) % 4, '\0');
    // Pixels start after the 14-byte file header, the info header with its masks, and the colour
    // table.
    const std::uint32_t pixelsAt = static_cast<std::uint32_t>(14 + info.size() + table.size());
    return "BM" + U32(pixelsAt + static_cast<std::uint32_t>(row.size())) + U32(0) + U32(pixelsAt) + info + table +
           row;
}

// What the README promises pack takes, what it refuses with what to save
// instead, and alpha: fully transparent is the key index 0 where the entry has
// one, else refused, as partial alpha is; never dropped.
TEST(BmpFile, ReadsTheVariantsEditorsSaveAndSaysWhatToSaveForTheOthers)
{
    Palette palette;
    const std::string distinct = DistinctPalette();
    std::copy(distinct.begin(), distinct.end(), palette.begin());
    // With colour 1 set to black, opaque black pixels map to 1, while fully transparent ones must
    // go to the key index 0 or be refused.
    palette[3] = palette[4] = palette[5] = 0; // colour 1 black, as in the game's palettes; 0 is the key
    // two is colour 2 fully opaque, black is opaque black, and clear has alpha 0 and no colour.
    const std::uint32_t two = 0xFF02FD01, black = 0xFF000000, clear = 0x00000000;
    // rgb lists three 8-bit masks, red, green and blue from the top; rgba adds the alpha mask in
    // the top byte.
    const std::vector<std::uint32_t> rgb = {0xFF0000, 0xFF00, 0xFF}, rgba = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    const std::string save = "; save it with 8 bits per pixel (indexed) or 24 bits, uncompressed";
    struct Case {
        const char* what;
        std::string bmp;
        int keyIndex;
        std::vector<std::uint8_t> pixels; // else
        std::string problem;
    };
    const Case cases[] = {
        {"8 bits", EditorBmp(40, 8, 0, {}, {2, 255}), kKeyIndex, {2, 255}, ""},
        {"24 bits", EditorBmp(40, 24, 0, {}, {two, black}), kKeyIndex, {2, 1}, ""},
        {"32 bits, fourth byte 0 (Paint)", EditorBmp(40, 32, 0, {}, {two & 0xFFFFFF, 0}), kKeyIndex, {2, 1}, ""},
        {"32 bits, fourth byte 255", EditorBmp(40, 32, 0, {}, {two, black}), kKeyIndex, {2, 1}, ""},
        {"32 bits, fourth byte varying: alpha", EditorBmp(40, 32, 0, {}, {two, clear}), kKeyIndex, {2, 0}, ""},
        {"32 bits, three masks after the header", EditorBmp(40, 32, 3, rgb, {two, clear}), kKeyIndex, {2, 1}, ""},
        {"BITMAPV5, alpha mask: a layer with transparency",
         EditorBmp(124, 32, 3, rgba, {two, clear}),
         kKeyIndex,
         {2, 0},
         ""},
        {"BITMAPV4, alpha mask", EditorBmp(108, 32, 3, rgba, {clear, black}), kKeyIndex, {0, 1}, ""},
        {"BITMAPV3, alpha mask", EditorBmp(56, 32, 3, rgba, {two, clear}), kKeyIndex, {2, 0}, ""},
        {"BITMAPV5, no alpha mask",
         EditorBmp(124, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0}, {two, clear}),
         kKeyIndex,
         {2, 1},
         ""},
        {"BI_ALPHABITFIELDS", EditorBmp(40, 32, 6, rgba, {two, clear}), kKeyIndex, {2, 0}, ""},
        {"partly transparent",
         EditorBmp(124, 32, 3, rgba, {two, 0x80000000}),
         kKeyIndex,
         {},
         "pixel (1, 0) is partly transparent (alpha 128 of 255), which the game cannot draw; make each pixel "
         "fully opaque or fully transparent"},
        {"transparent where the entry has no key",
         EditorBmp(124, 32, 3, rgba, {two, clear}),
         kNoKeyIndex,
         {},
         "pixel (1, 0) is transparent, but this entry has no transparent colour; make every pixel opaque"},
        {"16 bits, BI_BITFIELDS",
         EditorBmp(40, 16, 3, {0xF800, 0x7E0, 0x1F}, {0, 0}),
         kKeyIndex,
         {},
         "it is a BMP of 16 bits per pixel, whose 5 or 6 bits a colour cannot hold the palette's colours" + save},
        {"16 bits",
         EditorBmp(40, 16, 0, {}, {0, 0}),
         kKeyIndex,
         {},
         "it is a BMP of 16 bits per pixel, whose 5 or 6 bits a colour cannot hold the palette's colours" + save},
        {"32 bits, masks of another order",
         EditorBmp(40, 32, 3, {0xFF, 0xFF00, 0xFF0000}, {two, black}),
         kKeyIndex,
         {},
         "it is a BMP of 32 bits per pixel whose colour masks are not 8 bits each of red, green, blue (and alpha in "
         "the top byte)" +
             save},
        {"4 bits",
         EditorBmp(40, 4, 0, {}, {0, 1}),
         kKeyIndex,
         {},
         "it is a BMP of 4 bits per pixel (16 colours)" + save},
        {"RLE", EditorBmp(40, 8, 1, {}, {2, 255}), kKeyIndex, {}, "it is a BMP compressed with RLE" + save},
        {"OS/2 core header",
         EditorBmp(12, 24, 0, {}, {two, black}),
         kKeyIndex,
         {},
         "it is an OS/2 BMP (a 12-byte core header), which is not read; save it as a Windows BMP with 8 bits per "
         "pixel (indexed) or 24 bits"},
    };
    // Each case must decode and map, or fail with exactly the expected text. The pixels are
    // compared only when it succeeds, and problem must stay empty then.
    for (const Case& c : cases) {
        BmpImage image;
        IndexedPicture picture;
        std::string problem;
        const bool ok =
            DecodeBmp(c.bmp, image, problem) && MapToPalette(image, palette, false, c.keyIndex, picture, problem);
        EXPECT_EQ(ok, c.problem.empty()) << c.what << ": " << problem;
        EXPECT_EQ(ok ? picture.pixels : std::vector<std::uint8_t>{}, c.pixels) << c.what;
        EXPECT_EQ(problem, c.problem) << c.what;
    }
}

// An 8-bit BMP as a translator's editor leaves it after an edit.
void EditBmp(const std::string& path, const std::function<void(IndexedPicture&)>& edit)
{
    // An ASSERT failure here returns from EditBmp only; gtest still marks the test failed, and the
    // caller carries on.
    BmpImage image;
    std::string problem;
    ASSERT_TRUE(DecodeBmp(ReadWholeFile(path), image, problem)) << problem;
    IndexedPicture picture;
    // The picture is rewritten as an 8-bit indexed BMP, so any edit must use indices the file's
    // palette already has.
    ASSERT_TRUE(MapToPalette(image, Palette{}, true, kKeyIndex, picture, problem)) << problem;
    edit(picture);
    ASSERT_TRUE(WriteWholeFile(path, EncodeBmp(picture)));
}

// Each entry's stored bytes, by name.
std::map<std::string, std::string> StoredEntries(const std::string& path)
{
    // EXPECT is used in place of ASSERT because gtest's ASSERT macros can only be used in
    // functions returning void.
    CArchiveReader archive;
    std::string error;
    EXPECT_TRUE(archive.Open(path, error)) << error;
    std::map<std::string, std::string> entries;
    for (const LodEntry& entry : archive.Entries())
        EXPECT_TRUE(archive.ReadStored(entry, entries[archive.NameOf(entry)]));
    return entries;
}

// The entries that differ between two archives of the same names.
std::vector<std::string> ChangedEntries(const std::string& a, const std::string& b)
{
    std::vector<std::string> changed;
    const std::map<std::string, std::string> before = StoredEntries(a), after = StoredEntries(b);
    // Names come in the map's sorted order, so the result is sorted. at() throws when b lacks a
    // name that a has.
    for (const auto& [name, bytes] : before)
        if (after.at(name) != bytes)
            changed.push_back(name);
    return changed;
}

class DemoPictures : public ::testing::Test {
protected:
    // The demo maker writes a demo/ folder under the root. Both archives are then extracted there,
    // so every test path below is relative to Root().
    void SetUp() override
    {
        ASSERT_EQ(RunIn(m_folder.Root(), std::string(MAKE_DEMO_EXE) + " demo").status, 0);
        ASSERT_EQ(Run("extract game/Data/icons.lod -o icons -q").status, 0);
        ASSERT_EQ(Run("extract game/Data/sprites.lod -o sprites -q").status, 0);
    }
    Outcome Run(const std::string& args) { return Lodpatch(Root(), args); }
    std::string Root() const { return m_folder.Root() + "demo/"; }

    CGameFolder m_folder;
};

// The translator's job: a picture, a texture, a sprite and a font edited in
// ordinary tools go back; only their entries change, and they read back as
// edited; the patch of them turns the original game into the packed one.
TEST_F(DemoPictures, EditedPicturesSpriteAndFontChangeOnlyTheirEntriesAndReadBackAsEdited)
{
    // Each edit changes pixels only, and the sizes stay, since pack refuses a picture of another
    // size.
    EditBmp(Root() + "icons/title.bmp", [](IndexedPicture& p) { p.pixels[5] = 3; });
    EditBmp(Root() + "icons/wall.bmp", [](IndexedPicture& p) { std::fill_n(p.pixels.begin(), 16, 1); });
    EditBmp(Root() + "sprites/knight.bmp", [](IndexedPicture& p) { p.pixels[0] = 99; });
    // Č, one pixel wide, at 0xC8 of a sheet whose boxes are 16 wide and 7 high.
    EditBmp(Root() + "icons/arrus.fnt.bmp",
            [](IndexedPicture& p) { p.pixels[(1 + 12 * 15 + 7) * p.width + 1 + 8 * 17] = 255; });
    std::string metrics = ReadWholeFile(Root() + "icons/arrus.fnt.txt");
    // The 0xC8 line goes from width 0 to width 1, with the numbers around the width set to 1, so
    // the one-pixel ink drawn above lies inside the glyph.
    metrics.replace(metrics.find("0xC8 0 0 0"), 10, "0xC8 1 1 1");
    ASSERT_TRUE(WriteWholeFile(Root() + "icons/arrus.fnt.txt", metrics));

    std::filesystem::create_directories(Root() + "translated");
    Outcome packed = Run("pack game/Data/icons.lod icons/* -o translated/icons.lod");
    // The font counts as one entry, packed from its sheet and metrics, so title, wall and
    // arrus.fnt make 3.
    EXPECT_EQ(packed.out, "translated/icons.lod: 3 entries replaced, 4 unchanged\n") << packed.err;
    packed = Run("pack game/Data/sprites.lod sprites/knight.bmp -o translated/sprites.lod");
    EXPECT_EQ(packed.out, "translated/sprites.lod: 1 entry replaced, 0 unchanged\n") << packed.err;
    EXPECT_EQ(ChangedEntries(Root() + "game/Data/icons.lod", Root() + "translated/icons.lod"),
              std::vector<std::string>({"arrus.fnt", "title", "wall"}));

    ASSERT_EQ(Run("extract translated/icons.lod -o back -q").status, 0);
    ASSERT_EQ(Run("extract translated/sprites.lod -o back -q").status, 0);
    // Extracting the packed archives must give each edited file back byte for byte, the font sheet
    // included.
    for (const char* file : {"icons/title.bmp", "icons/wall.bmp", "icons/arrus.fnt.bmp", "sprites/knight.bmp"})
        EXPECT_EQ(ReadWholeFile(Root() + "back/" + std::filesystem::path(file).filename().string()),
                  ReadWholeFile(Root() + file))
            << file;
    EXPECT_NE(ReadWholeFile(Root() + "back/arrus.fnt.txt").find("0xC8 1 1 1"), std::string::npos);

    // The loop closes: the patch applied to the original gives the packed
    // archives. A sprite keeps its sizes in its name copy and its line table
    // in header words a patch cannot set: diff refuses it, saying so.
    Outcome diff = Run("diff game/Data/sprites.lod translated/sprites.lod -o my.ptc");
    EXPECT_EQ(diff.status, 1);
    EXPECT_NE(diff.err.find("entry 1 \"knight\" is a sprite: a patch cannot carry an edited sprite"),
              std::string::npos)
        << diff.err;
    // The translated folder gets events.lod unchanged and the original sprites.lod, so the folder
    // diff sees only the icon edits and no edited sprite.
    std::filesystem::copy_file(Root() + "game/Data/events.lod", Root() + "translated/events.lod");
    std::filesystem::copy_file(Root() + "game/Data/sprites.lod", Root() + "translated/sprites.lod",
                               std::filesystem::copy_options::overwrite_existing);
    diff = Run("diff game/Data translated -o my.ptc -q");
    ASSERT_EQ(diff.status, 0) << diff.err;
    ASSERT_EQ(Run("apply --game-dir game --patch my.ptc -q").status, 0);
    // Applying the patch to the original folder must reproduce the packed icons archive exactly.
    EXPECT_EQ(ReadWholeFile(Root() + "game/Data/icons.lod"), ReadWholeFile(Root() + "translated/icons.lod"));
}

// The demo's font is stored as the game stores its fonts, before an edit and
// after: compressed, header word 0 left 0, word 7 the flags 0x100, byte 2 of
// its head 8.
TEST_F(DemoPictures, TheFontIsStoredAsTheGameStoresFonts)
{
    std::string metrics = ReadWholeFile(Root() + "icons/arrus.fnt.txt");
    // Only the first number of glyph 0x41 changes, so the font entry is re-encoded with one metric
    // edited and no sheet change.
    metrics.replace(metrics.find("0x41 1 5 1"), 10, "0x41 2 5 1");
    ASSERT_TRUE(WriteWholeFile(Root() + "icons/arrus.fnt.txt", metrics));
    ASSERT_EQ(Run("pack game/Data/icons.lod icons/arrus.fnt.txt -o edited.lod -q").status, 0);
    for (const char* archive : {"game/Data/icons.lod", "edited.lod"}) {
        const std::string stored = StoredEntries(Root() + archive).at("arrus.fnt");
        // In MMVIII the 32-byte header follows a 64-byte name copy, so the stored payload starts
        // at 96.
        const auto* header = reinterpret_cast<const std::uint8_t*>(stored.data()) + 64; // MMVIII: 64-byte name copy
        std::string content;
        ASSERT_TRUE(ContentOf(stored, LodVariant::MMVIII, content)) << archive;
        EXPECT_EQ(HeaderWord(header, 0), 0u) << archive;
        // Word 1 is the size of the stored payload, and word 6 the size of the content once
        // unpacked; word 1 being smaller shows it is compressed.
        EXPECT_EQ(HeaderWord(header, 1), stored.size() - 96) << archive;
        EXPECT_EQ(HeaderWord(header, 6), content.size()) << archive << ": compressed";
        EXPECT_LT(HeaderWord(header, 1), HeaderWord(header, 6)) << archive;
        EXPECT_EQ(HeaderWord(header, 7), 0x100u) << archive;
        EXPECT_EQ(content[2], 8) << archive;
        GameFont font;
        EXPECT_TRUE(DecodeFont(content, font)) << archive;
    }
}

// Nothing packed blind: every file that is not of its entry's kind is refused,
// saying what to give, and nothing is written.
TEST_F(DemoPictures, RefusesAFileOfAnotherKindThanItsEntry)
{
    // raw/ gets the entries as stored, which the cases then give where extracted files are
    // expected, and the other way round.
    ASSERT_EQ(Run("extract --raw game/Data/icons.lod -o raw -q").status, 0);
    std::filesystem::create_directories(Root() + "x");
    // The x folder pairs files with the wrong entries. stats.txt holds a picture, title.bmp and
    // arrus.fnt hold text, wall.bmp is title's 24 x 8 picture, and title holds the raw text entry.
    ASSERT_TRUE(WriteWholeFile(Root() + "x/stats.txt", ReadWholeFile(Root() + "icons/title.bmp")));
    ASSERT_TRUE(WriteWholeFile(Root() + "x/title.bmp", "not a picture"));
    ASSERT_TRUE(WriteWholeFile(Root() + "x/arrus.fnt", "not a font"));
    std::filesystem::copy_file(Root() + "icons/title.bmp", Root() + "x/wall.bmp");
    std::filesystem::copy_file(Root() + "raw/stats.txt", Root() + "x/title");
    BmpImage trueColour;
    trueColour.width = trueColour.height = 16;
    trueColour.rgb.assign(256, 0x141414);
    trueColour.rgb[17] = 0xABCDEF;
    std::filesystem::create_directories(Root() + "y");
    // A file of just "BM" is cut short and is read as no BMP picture at all.
    ASSERT_TRUE(WriteWholeFile(Root() + "y/title.bmp", "BM"));
    std::filesystem::copy_file(Root() + "icons/arrus.fnt.bmp", Root() + "y/arrus.fnt.bmp");
    ASSERT_TRUE(WriteWholeFile(Root() + "y/arrus.fnt.txt", "line-height 7\n0x41 1 x 1\n"));
    EditBmp(Root() + "y/arrus.fnt.bmp",
            [](IndexedPicture& p) { p.pixels[(1 + 4 * 15 + 7) * p.width + 1 + 17 + 6] = 255; });
    std::filesystem::create_directories(Root() + "z");
    std::filesystem::copy_file(Root() + "icons/arrus.fnt.bmp", Root() + "z/arrus.fnt.bmp");
    std::filesystem::copy_file(Root() + "icons/arrus.fnt.txt", Root() + "z/arrus.fnt.txt");
    EditBmp(Root() + "z/arrus.fnt.bmp",
            [](IndexedPicture& p) { p.pixels[(1 + 4 * 15 + 7) * p.width + 1 + 17 + 6] = 255; });
    // The knight sprite is replaced by an 8 x 7 blank picture, one row taller than the entry's 8 x
    // 6.
    ASSERT_TRUE(WriteWholeFile(Root() + "sprites/knight.bmp", EncodeBmp([] {
                                   IndexedPicture p;
                                   p.width = 8;
                                   p.height = 7;
                                   p.pixels.resize(56);
                                   return p;
                               }())));

    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"game/Data/icons.lod raw/stats.txt",
         "is the entry as stored, as 'lodpatch extract --raw' writes it; give "
         "the text 'lodpatch extract' writes, stats.txt, in Windows-1250, or "
         "pack this one with --raw"},
        {"game/Data/icons.lod raw/title", "is the entry as stored"},
        {"game/Data/icons.lod x/stats.txt", "is a picture, but the entry is text; give the text"},
        {"game/Data/icons.lod x/title.bmp",
         "it is no BMP picture; give the BMP picture 'lodpatch extract' writes, "
         "title.bmp"},
        {"game/Data/icons.lod x/wall.bmp", "the picture is 24 x 8 pixels; the entry's is 16 x 16: keep its size"},
        {"--raw game/Data/icons.lod icons/stats.txt", "is not the entry as 'lodpatch extract --raw' writes it"},
        {"--raw game/Data/icons.lod x/title", "is not the entry as 'lodpatch extract --raw' writes it"},
        {"game/Data/icons.lod y/title.bmp", "it is no BMP picture"},
        {"game/Data/icons.lod y/arrus.fnt.txt", "\"y/arrus.fnt.txt\" for entry 3 \"arrus.fnt\": line 2 is none of"},
        {"game/Data/icons.lod y/arrus.fnt.bmp", "\"y/arrus.fnt.txt\" for entry 3 \"arrus.fnt\": line 2 is none of"},
        {"game/Data/icons.lod z/arrus.fnt.txt",
         "\"z/arrus.fnt.bmp\" for entry 3 \"arrus.fnt\": glyph 0x41 has ink in column 6 of its box, past its width "
         "of 5"},
        {"game/Data/sprites.lod sprites/knight.bmp", "the sprite is 8 x 7 pixels; the entry's is 8 x 6"},
        {"game/Data/icons.lod x/arrus.fnt", "is no font the game can read; give the glyph sheet and metrics"},
    };
    // Each case must exit with 1, name its problem, and leave no new.lod, so a refused pack writes
    // nothing at all.
    for (const auto& c : cases) {
        const Outcome outcome = Run(std::string("pack ") + c.args + " -o new.lod");
        EXPECT_EQ(outcome.status, 1) << c.args;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << c.args << "\n" << outcome.err;
        EXPECT_FALSE(FileExists(Root() + "new.lod")) << c.args;
    }
}

TEST_F(DemoPictures, TrueColourMapsToThePaletteOrNamesTheFirstPixelNotInIt)
{
    BmpImage image;
    std::string problem;
    ASSERT_TRUE(DecodeBmp(ReadWholeFile(Root() + "icons/title.bmp"), image, problem));
    IndexedPicture picture;
    ASSERT_TRUE(MapToPalette(image, Palette{}, true, kKeyIndex, picture, problem));
    // The same picture in 24 bits, as an editor saves it: rows bottom-up, padded to 4 bytes.
    const auto save24 = [&](std::uint32_t strangeAt) {
        std::string rows;
        // The unsigned count goes from height - 1 down to 0, because BMP rows run bottom-up.
        for (std::uint32_t y = picture.height; y-- > 0;) {
            for (std::uint32_t x = 0; x < picture.width; ++x) {
                const std::uint8_t* rgb = &picture.palette[3 * picture.pixels[y * picture.width + x]];
                rows += y * picture.width + x == strangeAt ? Bytes({1, 2, 3}) : Bytes({rgb[2], rgb[1], rgb[0]});
            }
            rows.append((4 - picture.width * 3 % 4) % 4, '\0');
        }
        // 54 is the 14-byte file header plus the 40-byte info header, since a 24-bit BMP has no
        // colour table.
        const std::string head = "BM" + U32(54 + rows.size()) + U32(0) + U32(54) + U32(40) + U32(picture.width) +
                                 U32(picture.height) + U16(1) + U16(24) + U32(0) + U32(rows.size()) + U32(0) +
                                 U32(0) + U32(0) + U32(0);
        ASSERT_TRUE(WriteWholeFile(Root() + "icons/title.bmp", head + rows));
    };
    // ~0u matches no pixel, so every colour is found in the palette and the entry packs to its old
    // bytes, counted as unchanged.
    save24(~0u);
    EXPECT_EQ(Run("pack game/Data/icons.lod icons/title.bmp -o new.lod").out,
              "new.lod: 0 entries replaced, 1 unchanged\n");
    // The index 2 * width + 5 is pixel (5, 2), and its colour reads as #030201.
    save24(2 * picture.width + 5);
    const Outcome outcome = Run("pack game/Data/icons.lod icons/title.bmp -o new2.lod");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("pixel (5, 2) has the colour #030201, which is not in the palette"), std::string::npos)
        << outcome.err;
}

// A picture packed blind (its stored bytes as content, as pack did once) is
// refused by diff: no patch carries an entry the game cannot read.
TEST_F(DemoPictures, DiffRefusesAnEntryThatIsNoLongerOfItsKind)
{
    CArchiveReader archive;
    std::string error;
    ASSERT_TRUE(archive.Open(Root() + "game/Data/icons.lod", error));
    CLodWriter lod(LodVariant::MMVIII);
    for (const LodEntry& entry : archive.Entries()) {
        std::string stored;
        ASSERT_TRUE(archive.ReadStored(entry, stored));
        CLodWriter::Entry copy;
        copy.name = archive.NameOf(entry);
        // Each entry keeps its own 32 header bytes, taken from after the 64-byte name copy, and
        // the bytes after them as its payload.
        std::copy_n(stored.begin() + 64, 32, copy.header.begin());
        copy.payload = stored.substr(96);
        if (copy.name == "title")
            copy.payload = stored; // the entry as stored, taken for the pixels
        lod.Add(copy);
    }
    std::filesystem::create_directories(Root() + "translated");
    ASSERT_TRUE(WriteWholeFile(Root() + "translated/icons.lod", lod.Build()));
    const Outcome outcome = Run("diff game/Data translated -o my.ptc");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("entry 1 \"title\" is a picture in ORIGINAL, but in TRANSLATED no picture the game "
                               "can read; pack it from the BMP picture"),
              std::string::npos)
        << outcome.err;
}

// A palette entry goes out as 16 x 16 pixels of its colours and back from
// them, whatever the editor saved.
TEST(PaletteEntry, IsSixteenBySixteenPixelsOfItsColours)
{
    // A 16-byte name, a 32-byte zeroed header and 768 palette bytes, so colours start at offset
    // 48.
    const std::string stored =
        std::string("pal001", 6) + std::string(10, '\0') + std::string(32, '\0') + DistinctPalette();
    IndexedPicture picture;
    ASSERT_TRUE(DecodePaletteEntry(stored, 16, picture));
    // Pixel i shows colour i, in 16 rows of 16.
    EXPECT_EQ(picture.pixels[200], 200);
    EXPECT_EQ(KindOf("pal001", stored, LodVariant::MMVI, false), EntryKind::Palette);
    EXPECT_EQ(KindOf("notes", stored, LodVariant::MMVI, false), EntryKind::Data) << "only pal* names a palette";

    BmpImage image;
    image.width = image.height = 16;
    for (std::uint32_t c = 0; c < 256; ++c)
        image.rgb.push_back(c == 7 ? 0xABCDEF : (c << 16) | ((255 - c) << 8) | (c / 2));
    std::string problem;
    const std::string edited = EncodePaletteEntry(stored, image, problem);
    ASSERT_EQ(edited.size(), stored.size()) << problem;
    // Colour 7 starts at 48 + 3 * 7 = 69, so the bytes before it, the 3 bytes of the new colour
    // and all bytes after must show that only it changed.
    EXPECT_EQ(edited.substr(0, 48 + 21), stored.substr(0, 48 + 21));
    EXPECT_EQ(edited.substr(48 + 21, 3), Bytes({0xAB, 0xCD, 0xEF}));
    EXPECT_EQ(edited.substr(48 + 24), stored.substr(48 + 24));
}

// Two entries whose files would share a name: the first keeps it, the second
// is reported, never written over the first.
TEST(ExtractPictures, AFontsFilesAreNotOverwrittenByAnotherEntry)
{
    CGameFolder folder;
    CLodWriter::Entry font, text;
    // The font extracts to f.fnt.bmp and f.fnt.txt, so the text entry named f.fnt.txt wants a file
    // name the font's metrics already took.
    font.name = "f.fnt";
    font.payload = FontFixture();
    text.name = "f.fnt.txt";
    text.payload = "a text";
    folder.WriteArchive("a.lod", LodOf(LodVariant::MMVI, {font, text}));
    const Outcome outcome = Lodpatch(folder.Root(), "extract game/data/a.lod -o out");
    // The two files are the font's sheet and metrics; the text entry is reported on err, not
    // written.
    EXPECT_EQ(outcome.out, "2 files written to out\n");
    EXPECT_NE(outcome.err.find("entry 2 \"f.fnt.txt\" not written: an earlier entry has that name"),
              std::string::npos)
        << outcome.err;
    // The file still holds the font's metrics, whose line height of 2 comes from FontFixture.
    EXPECT_NE(ReadWholeFile(folder.Root() + "out/f.fnt.txt").find("line-height 2"), std::string::npos);
}

// Real archive excerpts, where they are at hand: every entry out and back
// gives each archive byte for byte. LODPATCH_EXCERPTS names their folder.
TEST(RealExcerpts, ExtractThenPackGivesEveryArchiveBack)
{
    const char* folder = std::getenv("LODPATCH_EXCERPTS");
    // Without the variable or its folder, the test is skipped rather than failed.
    if (folder == nullptr || !std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no real archive excerpts: set LODPATCH_EXCERPTS to a folder of *.lod files";
    CGameFolder work;
    int count = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        // Both the lower-case and upper-case extension are taken, and every other file is passed
        // over.
        if (file.path().extension() != ".lod" && file.path().extension() != ".LOD")
            continue;
        SCOPED_TRACE(file.path().string());
        // Each archive gets its own folder, x1, x2 and so on, and packs into the matching .lod
        // beside it.
        const std::string out = work.Root() + "x" + std::to_string(++count);
        const std::string lod = file.path().string();
        // The archive path is single-quoted so that a path with spaces reaches lodpatch as one
        // argument.
        const Outcome extracted = Lodpatch(work.Root(), "extract '" + lod + "' -o " + out + " -q");
        EXPECT_EQ(extracted.status, 0) << extracted.err;
        const Outcome packed = Lodpatch(work.Root(), "pack '" + lod + "' " + out + "/* -o " + out + ".lod -q");
        EXPECT_EQ(packed.status, 0) << packed.err;
        // Packing every extracted file back onto the archive must give the archive byte for byte.
        EXPECT_EQ(ReadWholeFile(out + ".lod"), ReadWholeFile(lod));
    }
}

} // namespace
