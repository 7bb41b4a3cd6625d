/*
 * Decodes and re-encodes picture and palette entries. ReadShape checks that the header's sizes
 * fill the entry. The stored pixels are then inflated if the header says so, and LevelCount infers
 * how many mipmap levels they hold. Encoding always decodes the stored entry first, to learn its
 * size, level count and compression. It then rebuilds the smaller levels from the new largest one
 * by averaging each 2 x 2 block to the nearest palette colour.
 */
#include "PictureEntry.h"

#include "ByteOrder.h"
#include "EntryCompression.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kPaletteBytes = 768;
constexpr int kMostLevels = 4;

// The header's fields that shape the pixels.
struct Shape {
    std::size_t header = 0; // where the header starts
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t storedSize = 0;
    std::uint32_t inflatedSize = 0;
};

bool ReadShape(const std::string& stored, std::uint32_t nameBytes, Shape& shape)
{
    // The header follows the name copy, whose length depends on the archive.
    shape.header = nameBytes;
    // This check also guarantees that the 768 palette bytes CopyPalette takes from the end exist.
    if (stored.size() < nameBytes + kHeaderBytes)
        return false;
    shape.width = U16(stored, shape.header + 8);
    shape.height = U16(stored, shape.header + 10);
    shape.storedSize = U32(stored, shape.header + 4);
    shape.inflatedSize = U32(stored, shape.header + 24);
    // The stored pixels and the palette fill the entry exactly.
    return stored.size() - nameBytes - kHeaderBytes == std::uint64_t{shape.storedSize} + kPaletteBytes;
}

// Example: 64 x 64 with 4 levels is 4096 + 1024 + 256 + 64 = 5440 bytes.
std::uint64_t LevelsSize(std::uint32_t width, std::uint32_t height, int levels)
{
    std::uint64_t size = 0;
    for (int k = 0; k < levels; ++k)
        size += std::uint64_t{width >> k} * (height >> k);
    return size;
}

// How many levels pixels of this size hold; 0 when no count fits.
int LevelCount(std::uint32_t width, std::uint32_t height, std::uint64_t size)
{
    // Counts are tried from 1 up, stopping once a level would shrink to 0 pixels in either
    // direction.
    for (int levels = 1; levels <= kMostLevels && (width >> (levels - 1)) > 0 && (height >> (levels - 1)) > 0;
         ++levels)
        if (LevelsSize(width, height, levels) == size)
            return levels;
    return 0;
}

bool ReadPixels(const std::string& stored, const Shape& shape, std::string& pixels)
{
    const std::string data = stored.substr(shape.header + kHeaderBytes, shape.storedSize);
    if (shape.inflatedSize == 0) {
        pixels = data;
        return true;
    }
    return InflateExactly(data, shape.inflatedSize, pixels);
}

void CopyPalette(const std::string& stored, Palette& palette)
{
    std::copy_n(stored.end() - kPaletteBytes, kPaletteBytes, palette.begin());
}

// The index whose colour is nearest, the first of equals.
std::uint8_t Nearest(const Palette& palette, int red, int green, int blue)
{
    int best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    for (int c = 0; c < 256; ++c) {
        // Squared distance in RGB. Only a strictly smaller distance replaces best, so ties keep
        // the lower index.
        const long dr = palette[3 * c] - red, dg = palette[3 * c + 1] - green, db = palette[3 * c + 2] - blue;
        const long distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = c;
            bestDistance = distance;
        }
    }
    return static_cast<std::uint8_t>(best);
}

// The next smaller level: each pixel the palette's colour nearest to the
// mean of the four it covers.
std::string HalfLevel(const std::string& level, std::uint32_t width, std::uint32_t height, const Palette& palette)
{
    // An odd width or height drops its last column or row: a 5 x 3 level halves to 2 x 1.
    const std::uint32_t w = width / 2, h = height / 2;
    std::string half(std::size_t{w} * h, '\0');
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            int sum[3] = {};
            for (std::uint32_t dy = 0; dy < 2; ++dy)
                for (std::uint32_t dx = 0; dx < 2; ++dx) {
                    const auto index = static_cast<unsigned char>(level[(2 * y + dy) * width + 2 * x + dx]);
                    for (int k = 0; k < 3; ++k)
                        sum[k] += palette[3 * index + k];
                }
            half[std::size_t{y} * w + x] =
                static_cast<char>(Nearest(palette, (sum[0] + 2) / 4, (sum[1] + 2) / 4, (sum[2] + 2) / 4));
        }
    return half;
}

} // namespace

bool DecodePictureEntry(const std::string& stored, std::uint32_t nameBytes, IndexedPicture& picture, int& levels)
{
    Shape shape;
    // Header word 0 must agree with width x height; both are 16-bit, so the product fits 32 bits.
    if (!ReadShape(stored, nameBytes, shape) || shape.width == 0 || shape.height == 0 ||
        U32(stored, shape.header) != shape.width * shape.height)
        return false;
    std::string pixels;
    if (!ReadPixels(stored, shape, pixels))
        return false;
    levels = LevelCount(shape.width, shape.height, pixels.size());
    if (levels == 0)
        return false;
    picture.width = shape.width;
    picture.height = shape.height;
    // Only the largest level is returned. The smaller levels are rebuilt on encode rather than
    // kept.
    picture.pixels.assign(pixels.begin(), pixels.begin() + std::size_t{shape.width} * shape.height);
    CopyPalette(stored, picture.palette);
    return true;
}

std::string EncodePictureEntry(const std::string& stored, std::uint32_t nameBytes, const IndexedPicture& picture,
                               std::string& problem)
{
    IndexedPicture current;
    int levels = 0;
    if (!DecodePictureEntry(stored, nameBytes, current, levels)) {
        problem = "the entry is no picture";
        return {};
    }
    if (picture.width != current.width || picture.height != current.height) {
        problem = "the picture is " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                  " pixels; the entry's is " + std::to_string(current.width) + " x " +
                  std::to_string(current.height) + ": keep its size";
        return {};
    }
    std::string level(picture.pixels.begin(), picture.pixels.end());
    std::string pixels = level;
    // Level k is halved from level k - 1, whose size is the full size shifted right by k - 1, the
    // same sizes LevelsSize counts. The rebuilt pixels therefore match the level count decoded.
    for (int k = 1; k < levels; ++k) {
        level = HalfLevel(level, picture.width >> (k - 1), picture.height >> (k - 1), picture.palette);
        pixels += level;
    }
    const std::size_t header = nameBytes;
    // The new entry is compressed only if the stored one was. Header words other than 1 and 6 are
    // copied as they stand, which keeps word 0 valid since the size is unchanged.
    const bool compressed = U32(stored, header + 24) != 0;
    const std::string data = compressed ? Deflate(pixels) : pixels;
    std::string entry = stored.substr(0, header + kHeaderBytes);
    Set32(entry, header + 4, static_cast<std::uint32_t>(data.size()));
    Set32(entry, header + 24, compressed ? static_cast<std::uint32_t>(pixels.size()) : 0);
    entry += data;
    // The picture's own palette replaces the stored one.
    entry.append(reinterpret_cast<const char*>(picture.palette.data()), kPaletteBytes);
    return entry;
}

bool DecodePaletteEntry(const std::string& stored, std::uint32_t nameBytes, IndexedPicture& picture)
{
    Shape shape;
    if (!ReadShape(stored, nameBytes, shape) || shape.width != 0 || shape.height != 0 || shape.storedSize != 0)
        return false;
    // Pixel i, at row i / 16 and column i % 16, holds index i.
    picture.width = picture.height = 16;
    picture.pixels.resize(256);
    for (int c = 0; c < 256; ++c)
        picture.pixels[c] = static_cast<std::uint8_t>(c);
    CopyPalette(stored, picture.palette);
    return true;
}

std::string EncodePaletteEntry(const std::string& stored, const BmpImage& image, std::string& problem)
{
    if (image.width != 16 || image.height != 16) {
        problem = "a palette is a picture of 16 x 16 pixels, pixel i of colour i";
        return {};
    }
    // Everything up to the old colours is kept, and the 256 new colours are appended in pixel
    // order.
    std::string entry = stored.substr(0, stored.size() - kPaletteBytes);
    for (std::size_t c = 0; c < 256; ++c) {
        if (!IsOpaque(image, c, kNoKeyIndex, problem))
            return {};
        const std::uint32_t colour = ColourAt(image, c);
        // A value above 24 bits is taken as an index past the BMP's colour table.
        if (colour > 0xFFFFFF) {
            problem = "pixel " + std::to_string(c) + " has an index past the BMP's colour table";
            return {};
        }
        // The 24-bit colour is written high byte first, as the palette's red, green and blue
        // bytes.
        for (int shift : {16, 8, 0})
            entry += static_cast<char>((colour >> shift) & 0xFF);
    }
    return entry;
}
