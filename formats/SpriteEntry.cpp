/*
 * Decodes and re-encodes sprites stored as a line table of per-row column spans over a packed
 * pixel stream. Decoding checks every span against the width and the pixel stream before copying
 * it into a zero-filled picture. Encoding first decodes the stored entry to check the size. It
 * then trims each new row to its outermost nonzero pixels and rebuilds the line table and stream,
 * keeping the rest of the head.
 */
#include "SpriteEntry.h"

#include "ByteOrder.h"
#include "EntryCompression.h"

const Palette& SpriteGreys()
{
    static const Palette greys = [] {
        Palette colours{};
        for (std::size_t i = 0; i < colours.size(); ++i)
            colours[i] = static_cast<std::uint8_t>(i / 3);
        return colours;
    }();
    return greys;
}

bool DecodeSpriteEntry(const std::string& stored, IndexedPicture& picture)
{
    if (stored.size() < kSpriteHeadBytes)
        return false;
    const std::uint32_t width = U16(stored, 16), height = U16(stored, 18);
    const std::uint32_t storedSize = U32(stored, 12), inflatedSize = U32(stored, 28);
    // The line table's 8 bytes per row come before the pixels, and the entry must end exactly
    // where the stored pixels do.
    const std::uint64_t pixelsAt = kSpriteHeadBytes + 8ull * height;
    if (width == 0 || height == 0 || stored.size() != pixelsAt + storedSize)
        return false;
    // The line table fills the entry; the picture is bounded as any other.
    if (std::uint64_t{width} * height > (64u << 20))
        return false;
    std::string pixels = stored.substr(pixelsAt);
    if (inflatedSize != 0 && !InflateExactly(stored.substr(pixelsAt), inflatedSize, pixels))
        return false;
    picture = IndexedPicture();
    picture.width = width;
    picture.height = height;
    picture.palette = SpriteGreys();
    // Zero-filling first leaves every pixel outside a row's span transparent.
    picture.pixels.assign(std::size_t{width} * height, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::size_t line = kSpriteHeadBytes + 8 * std::size_t{y};
        const auto first = static_cast<std::int16_t>(U16(stored, line));
        const auto last = static_cast<std::int16_t>(U16(stored, line + 2));
        const std::uint64_t offset = U32(stored, line + 4);
        // A negative first column marks an empty row, whose last column and offset are ignored.
        if (first < 0)
            continue;
        // Example: columns 3 to 7 give 5 pixels copied to y * width + 3. A last column before the
        // first gives 0 and fails.
        const std::uint64_t count = last >= first ? std::uint64_t(last - first) + 1 : 0;
        if (std::uint64_t(last) >= width || count == 0 || offset > pixels.size() || count > pixels.size() - offset)
            return false;
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(offset), count,
                    picture.pixels.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * width + first));
    }
    return true;
}

std::string EncodeSpriteEntry(const std::string& stored, const IndexedPicture& picture, std::string& problem)
{
    IndexedPicture current;
    if (!DecodeSpriteEntry(stored, current)) {
        problem = "the entry is no sprite";
        return {};
    }
    if (picture.width != current.width || picture.height != current.height) {
        problem = "the sprite is " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                  " pixels; the entry's is " + std::to_string(current.width) + " x " +
                  std::to_string(current.height) + ": keep its size";
        return {};
    }
    // Copying the head and line table keeps the name, palette number and the sprite's own words;
    // each row's entry is then overwritten.
    std::string entry = stored.substr(0, kSpriteHeadBytes + 8 * std::size_t{picture.height});
    std::string pixels;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        const std::uint8_t* row = picture.pixels.data() + std::size_t{y} * picture.width;
        std::uint32_t first = 0, last = picture.width;
        // Trims zeros from both ends: a row 0, 0, 5, 6, 0 keeps columns 2 to 3, two bytes.
        while (first < picture.width && row[first] == 0)
            ++first;
        while (last > first && row[last - 1] == 0)
            --last;
        const std::size_t line = kSpriteHeadBytes + 8 * std::size_t{y};
        const bool empty = first == picture.width;
        // 0xFFFF reads back as a first column of -1, the empty-row mark. An empty row still gets
        // an offset, the current stream length.
        Set16(entry, line, empty ? 0xFFFF : first);
        Set16(entry, line + 2, empty ? 0xFFFF : last - 1);
        Set32(entry, line + 4, static_cast<std::uint32_t>(pixels.size()));
        if (!empty)
            pixels.append(reinterpret_cast<const char*>(row) + first, last - first);
    }
    // The new entry is compressed only if the stored one was. Words 12 and 28 are then set to the
    // new stream's sizes.
    const bool compressed = U32(stored, 28) != 0;
    const std::string data = compressed ? Deflate(pixels) : pixels;
    Set32(entry, 12, static_cast<std::uint32_t>(data.size()));
    Set32(entry, 28, compressed ? static_cast<std::uint32_t>(pixels.size()) : 0);
    return entry + data;
}
