/*
 * Converts a message to UTF-8 through MessageToUtf8, then replaces every control byte with a
 * visible escape before it reaches the terminal.
 */
#include "TerminalText.h"

#include "Cp1250.h"

#include <cstdio>

namespace {

std::string Escaped(const std::string& text)
{
    std::string shown;
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass untouched, so UTF-8 sequences survive; a newline 0x0A becomes
        // the four characters \x0A.
        if (byte < 0x20 || byte == 0x7F) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace

std::string TerminalText(const std::string& text, const std::vector<std::string>& given)
{
    return Escaped(MessageToUtf8(text, given));
}
