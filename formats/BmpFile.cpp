/*
 * Reads a Windows BMP into a BmpImage, fits that image to a 256-colour palette as an
 * IndexedPicture, and writes an IndexedPicture out as an 8-bit BMP. DecodeBmp checks the headers
 * and sizes, accepts 8-bit indexed, 24-bit and 32-bit true colour files, copies the colour table
 * and the pixels top row first, and keeps alpha only where the file really carries it.
 * MapToPalette then walks the pixels with IsOpaque and ColourAt, turning fully transparent ones
 * into the key index and every other colour into a palette index. Each refusal fills `problem`
 * with a sentence saying what the file is and how to save it instead.
 */
#include "BmpFile.h"

#include "ByteOrder.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
// Limits that refuse an absurd header before anything is allocated: a side above 32768, or more
// than 64 << 20 (67,108,864) pixels in all.
constexpr std::uint32_t kLargestSide = 32768;
constexpr std::uint64_t kLargestArea = 64u << 20;

// Rows are padded to whole 32-bit words: width 3 at 24 bits is 72 bits, and (72 + 31) / 32 * 4 =
// 12 bytes, three of them padding. The product is taken in 64 bits so that a wide row cannot wrap.
std::uint32_t RowBytes(std::uint32_t width, std::uint32_t bits)
{
    return static_cast<std::uint32_t>((std::uint64_t{width} * bits + 31) / 32 * 4);
}

std::string Hex(std::uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    return text;
}

constexpr std::uint32_t kCoreHeaderBytes = 12; // OS/2's BITMAPCOREHEADER
constexpr std::uint32_t kBitfields = 3;
constexpr std::uint32_t kAlphaBitfields = 6;
constexpr std::uint32_t kAlphaMask = 0xFF000000;

// The masks of 32-bit true colour: red, green and blue of 8 bits each, as
// editors write them, and alpha in the top byte or none. They follow a 40-byte
// info header, else they are its words 10 to 13 (alpha from 56 bytes on).
bool UsualMasks(const std::string& bytes, std::uint32_t infoBytes, std::uint32_t compression, bool& alpha)
{
    // Offset 54 either way: right after a 40-byte header, or bytes 40 to 55 of a larger header,
    // which fall at the same place in the file.
    const std::uint32_t masksAt = kFileHeaderBytes + kInfoHeaderBytes;
    const bool alphaMasked = infoBytes >= 56 || (infoBytes == kInfoHeaderBytes && compression == kAlphaBitfields);
    if (std::uint64_t{masksAt} + (alphaMasked ? 16 : 12) > bytes.size() || U32(bytes, masksAt) != 0xFF0000 ||
        U32(bytes, masksAt + 4) != 0xFF00 || U32(bytes, masksAt + 8) != 0xFF)
        return false;
    const std::uint32_t alphaMask = alphaMasked ? U32(bytes, masksAt + 12) : 0;
    alpha = alphaMask == kAlphaMask;
    return alphaMask == 0 || alpha;
}

// Why a BMP of these bits and compression is not read, and what to save.
std::string UnreadBmp(std::uint32_t bits, std::uint32_t compression)
{
    const std::string save = "; save it with 8 bits per pixel (indexed) or 24 bits, uncompressed";
    if (compression == 1 || compression == 2)
        return "it is a BMP compressed with RLE" + save;
    if (compression == 4 || compression == 5)
        return "it is a BMP holding a JPEG or PNG picture" + save;
    if (bits == 16)
        return "it is a BMP of 16 bits per pixel, whose 5 or 6 bits a colour cannot hold the palette's colours" +
               save;
    if (bits == 32)
        return "it is a BMP of 32 bits per pixel whose colour masks are not 8 bits each of red, green, blue (and "
               "alpha in the top byte)" +
               save;
    if (bits == 1 || bits == 4)
        return "it is a BMP of " + std::to_string(bits) + " bits per pixel (" + std::to_string(1u << bits) +
               " colours)" + save;
    return "it is a BMP of " + std::to_string(bits) + " bits per pixel, which no editor writes" + save;
}

// A 32-bit BI_RGB file's fourth byte is unused by the format (Paint writes 0,
// others 255): it is alpha only where it varies, as some editors write it.
bool FourthByteIsAlpha(const std::vector<std::uint8_t>& fourth)
{
    const bool allZero = std::all_of(fourth.begin(), fourth.end(), [](std::uint8_t a) { return a == 0; });
    const bool allOpaque = std::all_of(fourth.begin(), fourth.end(), [](std::uint8_t a) { return a == 255; });
    return !allZero && !allOpaque;
}

std::string PixelName(const BmpImage& image, std::size_t i)
{
    // Pixels are stored top row first, so i / width counts rows from the top: width 10 and i 23
    // give pixel (3, 2).
    return "pixel (" + std::to_string(i % image.width) + ", " + std::to_string(i / image.width) + ")";
}

bool ReadPixels(const std::string& bytes, std::uint32_t bits, std::uint32_t pixelsAt, bool topDown, BmpImage& image)
{
    const std::uint32_t stride = RowBytes(image.width, bits);
    // The pixel offset must lie inside the file and every row, padding included, must fit after
    // it; the product is taken in 64 bits, and the subtraction happens only once pixelsAt is known
    // not to pass the end.
    if (pixelsAt > bytes.size() || std::uint64_t{stride} * image.height > bytes.size() - pixelsAt)
        return false;
    const std::size_t area = std::size_t{image.width} * image.height;
    (image.indexed ? image.indices.resize(area) : image.rgb.resize(area));
    if (bits == 32)
        image.alpha.resize(area);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        // With a positive height the file holds the bottom row first, so image row y comes from
        // file row height - 1 - y; a negative height keeps the file's order.
        const std::size_t row = pixelsAt + std::size_t{stride} * (topDown ? y : image.height - 1 - y);
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::size_t i = std::size_t{y} * image.width + x;
            if (image.indexed) {
                image.indices[i] = static_cast<std::uint8_t>(bytes[row + x]);
                continue;
            }
            const std::size_t at = row + std::size_t{x} * (bits / 8);
            // The mask keeps three bytes: file bytes 10 20 30 (blue, green, red) give 0x302010,
            // with red in the top byte as ColourAt and Hex expect.
            image.rgb[i] = U32(bytes, at) & 0xFFFFFF; // blue, green, red
            if (bits == 32)
                image.alpha[i] = static_cast<std::uint8_t>(bytes[at + 3]);
        }
    }
    return true;
}

} // namespace

// Writes an uncompressed, bottom-up 8-bit BMP with all 256 palette entries: pixel data begins at
// 14 + 40 + 1024 = 1078, and for width 5 each row is padded from 5 to 8 bytes.
std::string EncodeBmp(const IndexedPicture& picture)
{
    const std::uint32_t stride = RowBytes(picture.width, 8);
    const std::uint32_t pixelsAt = kFileHeaderBytes + kInfoHeaderBytes + 256 * 4;
    const std::uint32_t pixelBytes = stride * picture.height;
    std::string out = "BM";
    Append32(out, pixelsAt + pixelBytes);
    Append32(out, 0);
    Append32(out, pixelsAt);
    Append32(out, kInfoHeaderBytes);
    Append32(out, picture.width);
    Append32(out, picture.height);
    Append16(out, 1);
    Append16(out, 8);
    Append32(out, 0);
    Append32(out, pixelBytes);
    Append32(out, 2835);
    Append32(out, 2835);
    Append32(out, 256);
    Append32(out, 0);
    for (int c = 0; c < 256; ++c) {
        out += static_cast<char>(picture.palette[3 * c + 2]);
        out += static_cast<char>(picture.palette[3 * c + 1]);
        out += static_cast<char>(picture.palette[3 * c]);
        out += '\0';
    }
    for (std::uint32_t y = picture.height; y-- > 0;) {
        out.append(reinterpret_cast<const char*>(picture.pixels.data()) + std::size_t{y} * picture.width,
                   picture.width);
        out.append(stride - picture.width, '\0');
    }
    return out;
}

bool DecodeBmp(const std::string& bytes, BmpImage& image, std::string& problem)
{
    image = BmpImage();
    // Tested before the general check, because a 12-byte core header would otherwise be reported
    // as no BMP or as a damaged header.
    if (bytes.size() >= kFileHeaderBytes + kCoreHeaderBytes && bytes.compare(0, 2, "BM") == 0 &&
        U32(bytes, 14) == kCoreHeaderBytes) {
        problem =
            "it is an OS/2 BMP (a 12-byte core header), which is not read; save it as a Windows BMP with 8 "
            "bits per pixel (indexed) or 24 bits";
        return false;
    }
    if (bytes.size() < kFileHeaderBytes + kInfoHeaderBytes || bytes.compare(0, 2, "BM") != 0) {
        problem = "it is no BMP picture";
        return false;
    }
    const std::uint32_t infoBytes = U32(bytes, 14);
    const std::int32_t width = static_cast<std::int32_t>(U32(bytes, 18));
    const std::int32_t height = static_cast<std::int32_t>(U32(bytes, 22));
    const std::uint16_t bits = U16(bytes, 28);
    const std::uint32_t compression = U32(bytes, 30);
    const std::uint32_t used = U32(bytes, 46);
    // The negation is done in 64 bits, so even the most negative 32-bit height gives its size,
    // 2^31, which the side limit then refuses.
    const std::uint64_t rows = height < 0 ? -std::int64_t{height} : height;
    if (infoBytes < kInfoHeaderBytes || infoBytes > bytes.size() - kFileHeaderBytes || width <= 0 || rows == 0) {
        problem = "its BMP header is damaged";
        return false;
    }
    if (width > static_cast<std::int32_t>(kLargestSide) || rows > kLargestSide ||
        std::uint64_t(width) * rows > kLargestArea) {
        problem = "it is a picture of " + std::to_string(width) + " x " + std::to_string(rows) +
                  " pixels, larger than any of the game's";
        return false;
    }
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(rows);
    const std::uint32_t tableAt = kFileHeaderBytes + infoBytes;
    const bool plain = compression == 0;
    bool alpha = false;
    const bool masked = (compression == kBitfields || compression == kAlphaBitfields) && bits == 32 &&
                        UsualMasks(bytes, infoBytes, compression, alpha);
    if (!(bits == 8 && plain) && !(bits == 24 && plain) && !(bits == 32 && (plain || masked))) {
        problem = UnreadBmp(bits, compression);
        return false;
    }
    image.indexed = bits == 8;
    if (image.indexed) {
        // A count of 0 means a full table of 256. With 16 entries only 48 colour bytes are kept,
        // and indices from 16 up fall outside the table, which ColourAt and MapToPalette must
        // handle.
        const std::uint32_t count = used == 0 ? 256 : used;
        if (count > 256 || tableAt + std::uint64_t{count} * 4 > bytes.size()) {
            problem = "its BMP colour table is damaged";
            return false;
        }
        for (std::uint32_t c = 0; c < count; ++c)
            for (int k : {2, 1, 0})
                image.colours.push_back(static_cast<std::uint8_t>(bytes[tableAt + 4 * c + k]));
    }
    if (!ReadPixels(bytes, bits, U32(bytes, 10), height < 0, image)) {
        problem = "the BMP file ends before its pixels do";
        return false;
    }
    // Alpha survives only when the masks name the top byte as alpha or, without masks, when the
    // fourth byte varies; once cleared, IsOpaque treats every pixel as opaque.
    if (bits == 32 && !(masked ? alpha : FourthByteIsAlpha(image.alpha)))
        image.alpha.clear();
    return true;
}

std::uint32_t ColourAt(const BmpImage& image, std::size_t i)
{
    if (!image.indexed)
        return image.rgb[i];
    const std::size_t at = std::size_t{image.indices[i]} * 3;
    // 0x1000000 lies above every 24-bit colour, so it matches no palette entry and MapToPalette
    // names it as the colour of no table entry.
    if (at + 2 >= image.colours.size())
        return 0x1000000; // an index past the colour table: no colour at all
    return (std::uint32_t{image.colours[at]} << 16) | (std::uint32_t{image.colours[at + 1]} << 8) |
           image.colours[at + 2];
}

// Returns false in three cases, told apart through problem: partly transparent, and transparent
// without a key, set it, while fully transparent with a key leaves it untouched, so the caller
// must pass problem in empty.
bool IsOpaque(const BmpImage& image, std::size_t i, int keyIndex, std::string& problem)
{
    if (image.alpha.empty() || image.alpha[i] == 255)
        return true;
    if (image.alpha[i] != 0)
        problem = PixelName(image, i) + " is partly transparent (alpha " + std::to_string(image.alpha[i]) +
                  " of 255), which the game cannot draw; make each pixel fully opaque or fully transparent";
    else if (keyIndex == kNoKeyIndex)
        problem = PixelName(image, i) +
                  " is transparent, but this entry has no transparent colour; make every pixel opaque";
    return false;
}

bool MapToPalette(const BmpImage& image, const Palette& palette, bool ownColours, int keyIndex, IndexedPicture& out,
                  std::string& problem)
{
    out.width = image.width;
    out.height = image.height;
    out.palette = palette;
    // Own colours come only from an indexed file: its table overwrites the start of the palette,
    // and every index must then fall inside that table, or the picture is refused.
    if (image.indexed && ownColours) {
        // The file's colours become the picture's; those it lacks stay.
        std::copy(image.colours.begin(), image.colours.end(), out.palette.begin());
        for (std::size_t i = 0; i < image.indices.size(); ++i)
            if (std::size_t{image.indices[i]} * 3 >= image.colours.size()) {
                problem = PixelName(image, i) + " has an index past the BMP's colour table";
                return false;
            }
        out.pixels = image.indices;
        return true;
    }
    std::unordered_map<std::uint32_t, std::uint8_t> indexOf;
    // Filled from 255 down, so where a colour appears twice the lower index stays: a colour at 3
    // and at 200 maps to 3.
    for (int c = 255; c >= 0; --c) // the first index of a colour wins
        indexOf[(std::uint32_t{palette[3 * c]} << 16) | (std::uint32_t{palette[3 * c + 1]} << 8) |
                palette[3 * c + 2]] = static_cast<std::uint8_t>(c);
    const std::size_t area = std::size_t{image.width} * image.height;
    out.pixels.resize(area);
    for (std::size_t i = 0; i < area; ++i) {
        if (!IsOpaque(image, i, keyIndex, problem)) {
            if (!problem.empty())
                return false;
            out.pixels[i] = static_cast<std::uint8_t>(keyIndex);
            continue;
        }
        const std::uint32_t colour = ColourAt(image, i);
        // A pixel of an indexed file keeps its own index when the palette holds the same colour
        // there, so a picture using the second of two equal entries is not moved to the first.
        const bool keepsIndex =
            image.indexed && std::size_t{image.indices[i]} * 3 + 2 < image.colours.size() &&
            (std::uint32_t{palette[3 * image.indices[i]]} << 16 |
             std::uint32_t{palette[3 * image.indices[i] + 1]} << 8 | palette[3 * image.indices[i] + 2]) == colour;
        if (keepsIndex) {
            out.pixels[i] = image.indices[i];
            continue;
        }
        const auto found = indexOf.find(colour);
        if (found == indexOf.end()) {
            problem = PixelName(image, i) + " has the colour " +
                      (colour > 0xFFFFFF ? std::string("of no table entry") : Hex(colour)) +
                      ", which is not in the palette";
            return false;
        }
        out.pixels[i] = found->second;
    }
    return true;
}
