/*
 * Converts between Windows-1250 bytes and UTF-8 in both directions through one table of the code
 * points of the upper 128 bytes. Decoding maps each byte on its own. Encoding first checks each
 * UTF-8 sequence with SequenceAt, then rebuilds its code point and looks it up in the table.
 * IsUtf8 and PathToUtf8 decide for a whole text which encoding its bytes are in, and MessageToUtf8
 * makes that choice only for the given texts it finds inside an engine message, converting the
 * rest as Windows-1250.
 */
#include "Cp1250.h"

#include <cstdio>

namespace {

// Unicode code points of the bytes 0x80 to 0xFF; U+FFFD where none is defined.
// Eight a row, as code charts show them:
// clang-format off
constexpr char16_t kHighHalf[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,
    0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};
// clang-format on

void AppendUtf8(std::string& out, char32_t cp)
{
    // Only the one, two and three byte forms are written, because every value passed in is a byte
    // below 0x80 or a char16_t from the table, so none exceeds 0xFFFF. For example, 0x20AC gives
    // 0xE2, 0x82, 0xAC.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string Cp1250ToUtf8(const std::string& text)
{
    std::string out;
    // This leaves room for a quarter more bytes, since every byte from 0x80 up grows to two or
    // three.
    out.reserve(text.size() + text.size() / 4);
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // A byte the table leaves undefined comes out as U+FFFD, which is three bytes, and is not
        // dropped.
        AppendUtf8(out, byte < 0x80 ? byte : kHighHalf[byte - 0x80]);
    }
    return out;
}

namespace {

// The length of the well-formed UTF-8 sequence at text[i], or 0: no overlong
// form, no surrogate, nothing past U+10FFFF (RFC 3629).
std::size_t SequenceAt(const std::string& text, std::size_t i)
{
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF; // the range of the byte after the lead
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    // The range of the second byte narrows for four leads: 0xE0 and 0xF0 shut out overlong forms,
    // 0xED shuts out surrogates, and 0xF4 stops at U+10FFFF. Leads from 0x80 to 0xC1 and above
    // 0xF4 were already refused.
    if (lead == 0xE0)
        low = 0xA0;
    else if (lead == 0xED)
        high = 0x9F;
    else if (lead == 0xF0)
        low = 0x90;
    else if (lead == 0xF4)
        high = 0x8F;
    // A sequence cut off by the end of the text counts as malformed.
    if (i + length > text.size())
        return 0;
    // Only the byte right after the lead has the narrowed range; the later ones need 0x80 to 0xBF.
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

// The longest of the given texts that text holds at `at`.
const std::string* GivenAt(const std::string& text, std::size_t at, const std::vector<std::string>& given)
{
    // Empty parts are skipped, since a zero-length match would stop MessageToUtf8's scan from
    // advancing. Of overlapping parts, such as a folder and a path inside it, the longer one wins.
    const std::string* longest = nullptr;
    for (const std::string& part : given)
        if (!part.empty() && (!longest || part.size() > longest->size()) && text.compare(at, part.size(), part) == 0)
            longest = &part;
    return longest;
}

} // namespace

bool IsUtf8(const std::string& text)
{
    // An empty text counts as UTF-8. The scan stops at the first sequence of length 0, which also
    // keeps i from standing still.
    for (std::size_t i = 0, length = 0; i < text.size(); i += length)
        if ((length = SequenceAt(text, i)) == 0)
            return false;
    return true;
}

std::string PathToUtf8(const std::string& path)
{
    return IsUtf8(path) ? path : Cp1250ToUtf8(path);
}

std::string MessageToUtf8(const std::string& text, const std::vector<std::string>& given)
{
    std::string out;
    std::size_t converted = 0;
    // The scan moves byte by byte looking for a given text. converted marks where the pending
    // Windows-1250 run begins, so each run is converted once, when a match or the end closes it.
    // With the text open "X" and X given, the part open " goes through Cp1250ToUtf8 and X goes
    // through PathToUtf8.
    for (std::size_t at = 0; at < text.size();) {
        const std::string* part = GivenAt(text, at, given);
        if (!part) {
            ++at;
            continue;
        }
        out += Cp1250ToUtf8(text.substr(converted, at - converted)) + PathToUtf8(*part);
        at += part->size();
        converted = at;
    }
    return out + Cp1250ToUtf8(text.substr(converted));
}

std::size_t FirstUtf8Line(const std::string& text)
{
    // A text that fails IsUtf8 gives 0 even when it has high bytes. Lines count '\n' only, so
    // "ab\n\xC4\x8D" gives 2.
    if (!IsUtf8(text))
        return 0;
    std::size_t line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n')
            ++line;
        else if (static_cast<unsigned char>(text[i]) >= 0x80)
            return line;
    }
    return 0;
}

bool Utf8ToCp1250(const std::string& text, std::string& out, std::string& problem)
{
    out.clear();
    std::size_t line = 1, column = 1;
    const auto where = [&] { return "line " + std::to_string(line) + ", column " + std::to_string(column); };
    // The loop bumps column once per character, whatever its length in bytes, so columns count
    // characters and not bytes.
    for (std::size_t i = 0, length = 0; i < text.size(); i += length, ++column) {
        length = SequenceAt(text, i);
        if (length == 0) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text[i]));
            problem = where() + ": the byte " + byte + " is no UTF-8";
            return false;
        }
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (length == 1) {
            out += text[i];
            if (text[i] == '\n') {
                ++line;
                // This is 0 because the loop's ++column runs next and starts the new line at
                // column 1.
                column = 0;
            }
            continue;
        }
        // The lead keeps its low 7 - length bits: the mask is 0x1F for two bytes, 0x0F for three
        // and 0x07 for four. Each following byte adds six more bits.
        char32_t cp = lead & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        // Where the table maps a byte from 0xA0 up to its own value, the byte equals the code
        // point, so those code points need no search. All others are searched for in the table.
        int byte = cp >= 0xA0 && cp < 0x100 && kHighHalf[cp - 0x80] == cp ? static_cast<int>(cp) : -1;
        // U+FFFD is never matched, so it cannot turn into one of the table's undefined bytes.
        for (int b = 0; b < 128 && byte < 0; ++b)
            if (kHighHalf[b] == cp && cp != 0xFFFD)
                byte = 0x80 + b;
        if (byte < 0) {
            char code[16];
            // %04X pads to four hex digits and grows to six for the largest code points, which
            // still fits the buffer.
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
            // A control character is named by its code point alone.
            const std::string shown =
                cp < 0xA0 ? std::string(code) : "\"" + text.substr(i, length) + "\" (" + code + ")";
            problem = where() + ": " + shown + " is not in Windows-1250";
            return false;
        }
        out += static_cast<char>(byte);
    }
    return true;
}
