// Hostile inputs, a few bytes each, for every codec of formats/: each row is
// refused by one bound, so that removing that bound turns its row red (a
// decoder that then accepts the row read or wrote past its buffers).

#include "BmpFile.h"
#include "ByteOrder.h"
#include "EntryCompression.h"
#include "GameFont.h"
#include "GlyphSheet.h"
#include "PictureEntry.h"
#include "SpriteEntry.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// what names the bound in a failure message, and accepted runs the decoder on the bad bytes and
// returns whether it succeeded.
struct Row {
    const char* what;
    std::function<bool()> accepted;
};

// EXPECT_FALSE does not stop the loop, so every accepted row fails on its own, labelled by its
// what.
void ExpectAllRefused(const std::vector<Row>& rows)
{
    for (const Row& row : rows)
        EXPECT_FALSE(row.accepted()) << row.what;
}

// A sprite of one size: width, height, its line table ({first, last, offset}
// a row) and the pixels, stored as they are.
std::string Sprite(std::uint32_t width, std::uint32_t height, const std::vector<std::array<std::uint32_t, 3>>& lines,
                   const std::string& pixels)
{
    // The head is 32 bytes: a 12-byte field, stored size at 12, width and height at 16 and 18,
    // inflated size at 28. Eight-byte line-table rows follow, then the pixels, so 20 bytes end
    // inside the head.
    std::string sprite = "sprite" + std::string(6, '\0');
    Append32(sprite, static_cast<std::uint32_t>(pixels.size())); // stored size
    Append16(sprite, width);
    Append16(sprite, height);
    sprite.append(8, '\0');
    Append32(sprite, 0); // inflated size: stored as it is
    for (const auto& line : lines) {
        Append16(sprite, line[0]);
        Append16(sprite, line[1]);
        Append32(sprite, line[2]);
    }
    return sprite + pixels;
}

bool SpriteAccepted(const std::string& stored)
{
    IndexedPicture picture;
    return DecodeSpriteEntry(stored, picture);
}

TEST(HostileInput, Sprites)
{
    ASSERT_TRUE(SpriteAccepted(Sprite(4, 1, {{0, 3, 0}}, "abcd"))) << "the well-formed row the others bend";
    // The 1025 table rows make the line table complete, which leaves the area, 65535 × 1025 =
    // 67,173,375 pixels, as what this row puts past the largest.
    std::vector<std::array<std::uint32_t, 3>> many(1025, {0xFFFF, 0xFFFF, 0});
    ExpectAllRefused({
        {"a row past its width",
         [] {
             // A line's last index is inclusive: {0, 3} is 4 pixels, and {0, 4} is 5 pixels in a
             // row 4 wide.
             return SpriteAccepted(Sprite(4, 1, {{0, 4, 0}}, "abcde"));
         }},
        {"a row's pixels past the data",
         [] {
             // At offset 2, the 4 pixels need data bytes 2 to 5 of the 4 present.
             return SpriteAccepted(Sprite(4, 1, {{0, 3, 2}}, "abcd"));
         }},
        {"a row's offset past the data",
         [] {
             return SpriteAccepted(Sprite(4, 1, {{0, 0, 9}}, "abcd"));
         }},
        {"a line table past the entry",
         [] {
             // Height 3 needs 24 table bytes, but only 12 follow the head.
             return SpriteAccepted(Sprite(4, 3, {{0, 3, 0}}, "abcd"));
         }},
        {"an area past the largest", [&] { return SpriteAccepted(Sprite(65535, 1025, many, "")); }},
        {"shorter than its head", [] { return SpriteAccepted(std::string(20, '\0')); }},
    });
}

// A BMP of 24 bits: width, height, the pixels' offset and bytes.
std::string Bmp24(std::uint32_t width, std::uint32_t height, std::uint32_t pixelsAt, const std::string& pixels,
                  std::uint32_t infoBytes = 40)
{
    // 54 bytes precede the pixels: file size at 2, pixel offset at 10, info-header size at 14,
    // width and height at 18 and 22, planes and bit count at 26 and 28, then 24 zero bytes.
    std::string bmp = "BM";
    Append32(bmp, 54 + static_cast<std::uint32_t>(pixels.size()));
    Append32(bmp, 0);
    Append32(bmp, pixelsAt);
    Append32(bmp, infoBytes);
    Append32(bmp, width);
    Append32(bmp, height);
    Append16(bmp, 1);
    Append16(bmp, 24);
    bmp.append(24, '\0');
    return bmp + pixels;
}

// An 8-bit BMP whose header says it has `used` colours, the file `tableBytes`.
std::string Bmp8(std::uint32_t used, std::uint32_t tableBytes)
{
    // Sets the bit count at 28 to 8 and the colours-used count at 46; the 4 trailing bytes are the
    // one 8-bit pixel padded to 4.
    std::string bmp = Bmp24(1, 1, 54 + tableBytes, "");
    Set16(bmp, 28, 8);
    Set32(bmp, 46, used);
    return bmp + std::string(tableBytes, '\0') + std::string(4, '\0');
}

bool BmpAccepted(const std::string& bytes)
{
    BmpImage image;
    std::string problem;
    return DecodeBmp(bytes, image, problem);
}

TEST(HostileInput, Bmp)
{
    // Rows pad to 4 bytes: 2 pixels take 6, padded to 8, so 2 rows need these 16 bytes, and 8
    // bytes hold only one row.
    ASSERT_TRUE(BmpAccepted(Bmp24(2, 2, 54, std::string(16, '\0')))) << "the well-formed file the others bend";
    // Each colour takes 4 bytes, so 2 colours fill the 8-byte table, 256 need 1024, and 300 get
    // the 1200 they need, which leaves only the count bound.
    ASSERT_TRUE(BmpAccepted(Bmp8(2, 8)));
    // The side rows carry every pixel byte (40000 × 3 = 120000; 40000 rows of 4 = 160000), so only
    // the size bound refuses them. 0x80000000 read as a signed height is -2^31.
    ExpectAllRefused({
        {"a row past its data", [] { return BmpAccepted(Bmp24(2, 2, 54, std::string(8, '\0'))); }},
        {"pixels past the file", [] { return BmpAccepted(Bmp24(2, 2, 0xFFFFFFF0, std::string(16, '\0'))); }},
        {"a side past the largest", [] { return BmpAccepted(Bmp24(40000, 1, 54, std::string(120000, '\0'))); }},
        {"a height past the largest", [] { return BmpAccepted(Bmp24(1, 40000, 54, std::string(160000, '\0'))); }},
        {"a height of -2^31", [] { return BmpAccepted(Bmp24(1, 0x80000000, 54, std::string(4, '\0'))); }},
        {"an info header past the file", [] { return BmpAccepted(Bmp24(1, 1, 54, std::string(4, '\0'), 1000)); }},
        {"a colour table past the file", [] { return BmpAccepted(Bmp8(256, 8)); }},
        {"more than 256 colours", [] { return BmpAccepted(Bmp8(300, 1200)); }},
    });
}

// A font of the one glyph 'A': its width, line height, offset and pixels.
std::string Font(std::int32_t width, unsigned lineHeight, std::uint32_t offset, std::size_t pixels,
                 unsigned first = 'A', unsigned last = 'A')
{
    // 4128 table bytes precede the pixels: codes at 0 and 1, line height at 5, 256 glyph records
    // of 12 bytes from 32 with the width at record offset 4 ('A' at 32 + 12 × 65 + 4 = 816), and
    // 256 four-byte offsets from 3104.
    std::string font(4128, '\0');
    font[0] = static_cast<char>(first);
    font[1] = static_cast<char>(last);
    Set16(font, 5, lineHeight);
    Set32(font, 32 + 12 * 'A' + 4, static_cast<std::uint32_t>(width));
    Set32(font, 3104 + 4 * 'A', offset);
    return font + std::string(pixels, '\1');
}

bool FontAccepted(const std::string& content)
{
    GameFont font;
    return DecodeFont(content, font);
}

TEST(HostileInput, Fonts)
{
    // An 'A' 2 wide and 3 high fills 6 pixel bytes from offset 0, so offset 1 runs one past them.
    // The 257-wide and 256-high rows carry all their pixels, and 4127 bytes stop one short of the
    // tables.
    ASSERT_TRUE(FontAccepted(Font(2, 3, 0, 6))) << "the well-formed font the others bend";
    ExpectAllRefused({
        {"a glyph past the pixels", [] { return FontAccepted(Font(2, 3, 1, 6)); }},
        {"an offset past the pixels", [] { return FontAccepted(Font(2, 3, 0xFFFFFFFF, 6)); }},
        {"a negative width", [] { return FontAccepted(Font(-1, 3, 0, 6)); }},
        {"a width past the widest", [] { return FontAccepted(Font(257, 1, 0, 257)); }},
        {"a line height of 0", [] { return FontAccepted(Font(2, 0, 0, 6)); }},
        {"a line height past the highest", [] { return FontAccepted(Font(1, 256, 0, 256)); }},
        {"its first code past its last", [] { return FontAccepted(Font(2, 3, 0, 6, 'B', 'A')); }},
        {"shorter than its tables", [] { return FontAccepted(Font(0, 1, 0, 0).substr(0, 4127)); }},
    });
}

TEST(HostileInput, GlyphSheets)
{
    GameFont font;
    ASSERT_TRUE(DecodeFont(Font(2, 3, 0, 6), font));
    // The sheet comes from a font that decodes, so each refusal below comes from the metrics text
    // or the narrowed picture.
    const IndexedPicture sheet = DrawGlyphSheet(font);
    const auto accepted = [&font](const IndexedPicture& picture, const std::string& metrics) {
        GameFont back;
        std::string problem;
        FontFile faulty;
        return ReadGlyphSheet(picture, metrics, font, back, problem, faulty);
    };
    ASSERT_TRUE(accepted(sheet, "0x41 0 16 0\n")) << "a glyph as wide as its box";
    IndexedPicture narrow = sheet;
    narrow.width -= 1;
    // 4294967298 is 2^32 + 2, which would read as 2 if cut to 32 bits.
    ExpectAllRefused({
        {"a glyph past its box", [&] { return accepted(sheet, "0x41 0 17 0\n"); }},
        {"a code past 255", [&] { return accepted(sheet, "0x100 0 1 0\n"); }},
        {"a width past 32 bits", [&] { return accepted(sheet, "0x41 0 4294967298 0\n"); }},
        {"a line height past 255", [&] { return accepted(sheet, "line-height 256\n"); }},
        {"a sheet not of 16 cells a row", [&] { return accepted(narrow, "0x41 0 0 0\n"); }},
    });
}

// A picture entry (MMVI: a 16-byte name copy) of width x height whose header
// says it stores storedSize bytes, holding `pixels` bytes and a palette.
std::string Picture(std::uint32_t width, std::uint32_t height, std::uint32_t storedSize, std::size_t pixels)
{
    // 48 head bytes: a 16-byte name copy, width × height at 16, stored size at 20, width and
    // height at 24 and 26, then 20 zeros; the pixels and a 768-byte palette follow.
    std::string entry(16, '\0');
    Append32(entry, width * height);
    Append32(entry, storedSize);
    Append16(entry, width);
    Append16(entry, height);
    entry.append(20, '\0');
    return entry + std::string(pixels, '\0') + std::string(768, '\0');
}

bool PictureAccepted(const std::string& stored)
{
    IndexedPicture picture;
    int levels = 0;
    return DecodePictureEntry(stored, 16, picture, levels);
}

TEST(HostileInput, PicturesAndCompression)
{
    // A 4×4 entry is 48 + 16 + 768 = 832 bytes, so a stored size of 17 asks for 833, and 100 bytes
    // end 36 bytes into the palette. Six inflated bytes fail against sizes 5 and 7 alike.
    ASSERT_TRUE(PictureAccepted(Picture(4, 4, 16, 16))) << "the well-formed entry the others bend";
    std::string content;
    ExpectAllRefused({
        {"stored pixels past the entry", [] { return PictureAccepted(Picture(4, 4, 17, 16)); }},
        {"pixels fewer than the picture", [] { return PictureAccepted(Picture(4, 4, 10, 10)); }},
        {"shorter than its header", [] { return PictureAccepted(std::string(40, '\0')); }},
        {"a palette past the entry", [] { return PictureAccepted(Picture(4, 4, 16, 16).substr(0, 100)); }},
        {"a stream longer than its size", [&] { return InflateExactly(Deflate("abcdef"), 5, content); }},
        {"a stream shorter than its size", [&] { return InflateExactly(Deflate("abcdef"), 7, content); }},
    });
}

} // namespace
