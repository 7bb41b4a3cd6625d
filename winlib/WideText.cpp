/*
 * Converts between the program's mixed text bytes and UTF-16 one piece at a time. WideOfText tries
 * each lead byte as a complete, valid UTF-8 sequence of two to four bytes, else maps that single
 * byte through Windows-1250. TextOfWide does the reverse, preferring a Windows-1250 byte that
 * needs no best fit and falling back to UTF-8. AnsiOfText goes through WideOfText to the system
 * code page.
 */
#include "WideText.h"

#include <windows.h>

namespace {

constexpr UINT kTextCodePage = 1250;

// The length of the UTF-8 sequence a lead byte starts; 0 for any other byte.
std::size_t SequenceLength(unsigned char lead)
{
    // For example, 0xC3 gives 2, 0xE2 gives 3 and 0xF0 gives 4, while ASCII, continuation bytes,
    // 0xC0, 0xC1 and 0xF5 upward give 0.
    return lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
}

} // namespace

std::wstring WideOfText(const std::string& text)
{
    std::wstring wide;
    wchar_t units[2];
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = SequenceLength(static_cast<unsigned char>(text[at]));
        // A sequence cut short at the end, or one that MB_ERR_INVALID_CHARS rejects, gives 0 and
        // takes the single-byte path; a four-byte sequence yields two units, a surrogate pair.
        const int got = length > 1 && at + length <= text.size()
                            ? ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data() + at,
                                                    static_cast<int>(length), units, 2)
                            : 0;
        if (got > 0) {
            wide.append(units, static_cast<std::size_t>(got));
            at += length;
        } else {
            ::MultiByteToWideChar(kTextCodePage, 0, text.data() + at, 1, units, 1);
            wide += units[0];
            ++at;
        }
    }
    return wide;
}

std::string TextOfWide(const std::wstring& wide)
{
    std::string text;
    for (std::size_t at = 0; at < wide.size();) {
        // A high surrogate followed by another unit is converted together with it as one letter.
        const bool pair = wide[at] >= 0xD800 && wide[at] < 0xDC00 && at + 1 < wide.size();
        const int units = pair ? 2 : 1;
        char bytes[8];
        BOOL lost = FALSE;
        int got = ::WideCharToMultiByte(kTextCodePage, WC_NO_BEST_FIT_CHARS, wide.data() + at, units, bytes,
                                        sizeof(bytes), nullptr, &lost);
        // WC_NO_BEST_FIT_CHARS together with lost catches letters Windows-1250 lacks, which are
        // then written as UTF-8; a Japanese letter, for example, becomes three bytes.
        if (got <= 0 || lost)
            got = ::WideCharToMultiByte(CP_UTF8, 0, wide.data() + at, units, bytes, sizeof(bytes), nullptr, nullptr);
        // A failed conversion appends nothing, yet the loop still advances past its units.
        text.append(bytes, static_cast<std::size_t>(got > 0 ? got : 0));
        at += static_cast<std::size_t>(units);
    }
    return text;
}

std::string AnsiOfText(const std::string& text)
{
    const std::wstring wide = WideOfText(text);
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    // The first call only measures the output; the second fills the buffer sized from it.
    const int length = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), size, ansi.data(), length, nullptr, nullptr);
    return ansi;
}
