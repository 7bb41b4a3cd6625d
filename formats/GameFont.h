#pragma once

#include <array>
#include <cstdint>
#include <string>

// A font of the game (an entry *.fnt, its content as the game reads it),
// little-endian:
//    0  u8   first code drawn          1  u8   last code drawn
//    2  u8 x3 (the font's own)         5  u16  line height: every glyph's rows
//    7  u8   (the font's own)          8  u32 x6 (the font's own)
//   32  256 x {i32 space before, i32 width, i32 space after}: each code's metrics
// 3104  256 x u32: where each glyph's pixels start, from byte 4128
// 4128  the pixels: each glyph of the first to the last code is width x line
//       height bytes, the top row first; 0 is no ink, other values the ink's shades.

inline constexpr std::size_t kFontHeadBytes = 32;

struct GlyphMetrics {
    std::int32_t before = 0;
    std::int32_t width = 0;
    std::int32_t after = 0;
    bool operator==(const GlyphMetrics& other) const
    {
        return before == other.before && width == other.width && after == other.after;
    }
};

struct GameFont {
    std::string head; // the first 32 bytes
    std::array<GlyphMetrics, 256> metrics{};
    std::array<std::string, 256> glyphs; // the first to the last code: width x line height bytes

    unsigned First() const { return static_cast<unsigned char>(head[0]); }
    unsigned Last() const { return static_cast<unsigned char>(head[1]); }
    unsigned LineHeight() const;
    void SetRange(unsigned first, unsigned last, unsigned lineHeight);
    bool operator==(const GameFont& other) const
    {
        return head == other.head && metrics == other.metrics && glyphs == other.glyphs;
    }
};

// False when the content is no font: too short, a line height of 0 or above 255, or a
// glyph of the first to the last code outside its pixels or of a width below 0
// or above 256.
bool DecodeFont(const std::string& content, GameFont& font);
std::string EncodeFont(const GameFont& font);
