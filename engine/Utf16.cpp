/*
 * Converts between UTF-8 strings and UTF-16 code units held in wchar_t, putting U+FFFD in place of
 * anything invalid instead of failing. DecodeUtf8 and AppendUtf8 each handle one code point; the
 * public functions loop over them, splitting points above U+FFFF into surrogate pairs one way and
 * joining such pairs the other.
 */
#include "Utf16.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point that starts at `at`, which then stands after it.
char32_t DecodeUtf8(const std::string& text, std::size_t& at)
{
    const unsigned char lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80)
        return lead;
    const int trail = lead >= 0xF0 && lead < 0xF5   ? 3
                      : lead >= 0xE0 && lead < 0xF0 ? 2
                      : lead >= 0xC2 && lead < 0xE0 ? 1
                                                    : -1;
    // A bad lead, a cut-off sequence or a bad trail byte below consumes only the lead, so each
    // following byte is tried afresh as a lead.
    if (trail < 0 || at + trail > text.size())
        return kReplacement;
    // The lead keeps 5, 4 or 3 bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
    char32_t point = lead & (0x3F >> trail);
    for (int i = 0; i < trail; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return kReplacement;
        point = point << 6 | (next & 0x3F);
    }
    at += trail;
    // Overlong forms, surrogates and points past Unicode's end are no text.
    const char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (point < least[trail] || (point >= 0xD800 && point < 0xE000) || point > 0x10FFFF)
        return kReplacement;
    return point;
}

void AppendUtf8(std::string& out, char32_t point)
{
    if (point < 0x80) {
        out += static_cast<char>(point);
        return;
    }
    const int trail = point < 0x800 ? 1 : point < 0x10000 ? 2 : 3;
    const unsigned char leads[] = {0, 0xC0, 0xE0, 0xF0};
    // For 0xE9 the lead is 0xC0 | 0xE9 >> 6 = 0xC3, then the trail is 0x80 | 0x29 = 0xA9.
    out += static_cast<char>(leads[trail] | point >> (6 * trail));
    for (int i = trail - 1; i >= 0; --i)
        out += static_cast<char>(0x80 | ((point >> (6 * i)) & 0x3F));
}

} // namespace

std::wstring WideOfUtf8(const std::string& text)
{
    std::wstring wide;
    wide.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const char32_t point = DecodeUtf8(text, at);
        // U+1F600 leaves 0xF600 after the subtraction; its top ten bits give 0xD83D and its bottom
        // ten 0xDE00.
        if (point >= 0x10000) {
            wide += static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10));
            wide += static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(point);
        }
    }
    return wide;
}

std::string Utf8OfWide(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Masked to 16 bits, so a wider wchar_t behaves as the 16-bit one on Windows.
        const char32_t unit = static_cast<char32_t>(text[i]) & 0xFFFF;
        const bool high = unit >= 0xD800 && unit < 0xDC00;
        const char32_t next = i + 1 < text.size() ? static_cast<char32_t>(text[i + 1]) & 0xFFFF : 0;
        if (high && next >= 0xDC00 && next < 0xE000) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
            ++i;
        } else {
            AppendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? kReplacement : unit);
        }
    }
    return out;
}

std::size_t Utf16Length(const std::string& text)
{
    return WideOfUtf8(text).size();
}
