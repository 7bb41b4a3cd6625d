/*
 * Reads and writes the font layout set out in GameFont.h. DecodeFont checks the head and each
 * drawn glyph against the content and copies out that glyph's bytes. EncodeFont lays out the head,
 * the metrics, the offset table and the packed pixels again. The range and line height are always
 * read through head, so head needs at least seven bytes before First, Last or LineHeight is
 * called.
 */
#include "GameFont.h"

#include "ByteOrder.h"

namespace {

constexpr std::size_t kMetricsAt = 32;
// The 256 metrics of 12 bytes put the offset table at 3104, and its 256 words put the pixels at
// 4128.
constexpr std::size_t kOffsetsAt = kMetricsAt + 256 * 12;
constexpr std::size_t kPixelsAt = kOffsetsAt + 256 * 4;
// No font of the game comes near these; a damaged font must not draw a sheet
// of gigabytes.
constexpr std::int32_t kWidestGlyph = 256;
constexpr unsigned kHighestLine = 255;

} // namespace

unsigned GameFont::LineHeight() const
{
    return U16(head, 5);
}

void GameFont::SetRange(unsigned first, unsigned last, unsigned lineHeight)
{
    head[0] = static_cast<char>(first);
    head[1] = static_cast<char>(last);
    Set16(head, 5, lineHeight);
}

bool DecodeFont(const std::string& content, GameFont& font)
{
    // Content shorter than the pixel start cannot hold the metrics and offset tables that are read
    // below.
    if (content.size() < kPixelsAt)
        return false;
    // Resetting first clears any glyphs of codes outside the new range that an earlier decode left
    // behind.
    font = GameFont();
    font.head = content.substr(0, kFontHeadBytes);
    for (std::size_t c = 0; c < 256; ++c) {
        const std::size_t at = kMetricsAt + 12 * c;
        font.metrics[c] = {static_cast<std::int32_t>(U32(content, at)),
                           static_cast<std::int32_t>(U32(content, at + 4)),
                           static_cast<std::int32_t>(U32(content, at + 8))};
    }
    if (font.First() > font.Last() || font.LineHeight() == 0 || font.LineHeight() > kHighestLine)
        return false;
    const std::uint64_t pixelBytes = content.size() - kPixelsAt;
    for (unsigned c = font.First(); c <= font.Last(); ++c) {
        const std::int32_t width = font.metrics[c].width;
        if (width < 0 || width > kWidestGlyph)
            return false;
        const std::uint64_t offset = U32(content, kOffsetsAt + 4 * c);
        const std::uint64_t size = std::uint64_t(width) * font.LineHeight();
        // Written so that neither side can overflow: with 100 pixel bytes, an offset of 90 and a
        // glyph 4 wide by 3 high fail, since 12 > 100 - 90.
        if (offset > pixelBytes || size > pixelBytes - offset)
            return false;
        font.glyphs[c] = content.substr(kPixelsAt + offset, size);
    }
    return true;
}

std::string EncodeFont(const GameFont& font)
{
    std::string out = font.head;
    for (const GlyphMetrics& glyph : font.metrics) {
        Append32(out, static_cast<std::uint32_t>(glyph.before));
        Append32(out, static_cast<std::uint32_t>(glyph.width));
        Append32(out, static_cast<std::uint32_t>(glyph.after));
    }
    std::string pixels;
    // Codes outside the range get offset 0 and no pixels. Each drawn glyph's offset is the count
    // of pixel bytes packed before it, so glyphs lie end to end in code order.
    for (unsigned c = 0; c < 256; ++c) {
        const bool drawn = c >= font.First() && c <= font.Last();
        Append32(out, drawn ? static_cast<std::uint32_t>(pixels.size()) : 0);
        if (drawn)
            pixels += font.glyphs[c];
    }
    return out + pixels;
}
