#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Pictures go out of and back into the archives as Windows BMP files: 8 bits
// per pixel with a colour table of 256 colours keep every pixel's palette
// index and the palette itself exactly, need no library, and open in GIMP,
// Paint and every other editor.
//
// A BMP file, as written here (little-endian):
//   0  "BM"                        14  info header size: 40
//   2  file size                   18  width               22  height (rows bottom-up)
//   6  0, 0 (reserved words)       26  planes: 1           28  bits per pixel: 8
//  10  offset of the pixels        30  compression: 0      34  pixel bytes
//                                  38  2835, 2835 (72 dpi) 46  colours used: 256
//                                  50  colours important: 0
//  54  256 colours of 4 bytes: blue, green, red, 0
// 1078 the rows, the bottom one first, each padded with zeros to 4 bytes.
// Read back are also top-down rows (a negative height), a shorter colour
// table, larger info headers (up to BITMAPV5HEADER), and true colour: 24 bits,
// and 32 bits without compression or with the usual masks (what editors save),
// with alpha where an alpha mask gives it (a layer with transparency).
// Refused, with what to save instead: OS/2 core headers, 1, 4 and 16 bits per
// pixel, RLE and embedded JPEG or PNG.

using Palette = std::array<std::uint8_t, 768>; // 256 colours: red, green, blue

// A picture of palette indices, as the game's pictures, sprites and glyph
// sheets are.
struct IndexedPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels; // width * height, the top row first
    Palette palette{};

    bool operator==(const IndexedPicture& other) const
    {
        return width == other.width && height == other.height && pixels == other.pixels && palette == other.palette;
    }
    bool operator!=(const IndexedPicture& other) const { return !(*this == other); }
};

std::string EncodeBmp(const IndexedPicture& picture);

// A BMP as an editor saved it.
struct BmpImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool indexed = false;
    std::vector<std::uint8_t> indices; // indexed: width * height, the top row first
    std::vector<std::uint8_t> colours; // indexed: its colour table, 3 bytes a colour
    std::vector<std::uint32_t> rgb;    // true colour: 0xRRGGBB, the top row first
    std::vector<std::uint8_t> alpha;   // true colour with alpha: 0 transparent to 255 opaque; else empty
};

// False with what is wrong in problem when the bytes are no BMP read here.
bool DecodeBmp(const std::string& bytes, BmpImage& image, std::string& problem);

// The colour of pixel i, as 0xRRGGBB.
std::uint32_t ColourAt(const BmpImage& image, std::size_t i);

// The picture in the indices of palette. An indexed pixel keeps its index
// where the file's colour there is the palette's (or with ownColours, where
// the file's colours become the palette: a picture entry keeps its own);
// every other pixel takes the first index of its colour in the palette. A
// fully transparent pixel takes keyIndex, the colour the game does not draw
// (kNoKeyIndex: the picture has none). False with problem naming the first
// pixel whose colour the palette lacks, partly transparent, or transparent
// without a key: nothing is dithered, no alpha dropped.
constexpr int kNoKeyIndex = -1;
constexpr int kKeyIndex = 0; // pictures, sprites and glyph sheets (no ink)
bool MapToPalette(const BmpImage& image, const Palette& palette, bool ownColours, int keyIndex, IndexedPicture& out,
                  std::string& problem);

// False with problem naming pixel i when it is not fully opaque; an empty
// problem where it is fully transparent and keyIndex is a key.
bool IsOpaque(const BmpImage& image, std::size_t i, int keyIndex, std::string& problem);
