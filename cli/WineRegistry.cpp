#include "WineRegistry.h"

#include "AsciiCase.h"
#include "Cp1250.h"
#include "WinePrefix.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

namespace {

constexpr long kFileNotFound = 2;  // ERROR_FILE_NOT_FOUND
constexpr long kInvalidHandle = 6; // ERROR_INVALID_HANDLE
constexpr char kSoftware[] = "Software\\";
constexpr char kWowNode[] = "Wow6432Node\\";

using Values = std::vector<CWineRegistry::Value>;

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && EqualsAsciiNoCase(std::string_view(text).substr(0, prefix.size()), prefix);
}

int TrailBytes(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 1;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 2;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 3;
    return 0;
}

// One character of UTF-8 text; a byte that starts no valid sequence stands
// for itself.
char32_t NextUtf8(const std::string& text, std::size_t& pos)
{
    const unsigned char lead = static_cast<unsigned char>(text[pos]);
    const int trail = TrailBytes(lead);
    if (trail == 0 || pos + trail >= text.size()) {
        ++pos;
        return lead;
    }
    char32_t code = lead & (0x3F >> trail);
    for (int i = 1; i <= trail; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[pos + i]);
        if ((byte & 0xC0) != 0x80) {
            ++pos;
            return lead;
        }
        code = code << 6 | (byte & 0x3F);
    }
    pos += trail + 1;
    return code;
}

// The engine speaks Windows-1250; a character it has no byte for becomes '?',
// as WideCharToMultiByte makes it.
char Cp1250Of(char32_t code)
{
    if (code < 0x80)
        return static_cast<char>(code);
    static const std::map<char32_t, char> bytes = [] {
        std::map<char32_t, char> table;
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            const std::string utf8 = Cp1250ToUtf8(std::string(1, static_cast<char>(byte)));
            std::size_t pos = 0;
            table.emplace(NextUtf8(utf8, pos), static_cast<char>(byte));
        }
        table.erase(0xFFFD);
        return table;
    }();
    const auto found = bytes.find(code);
    return found == bytes.end() ? '?' : found->second;
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 16;
}

char32_t DigitsAt(const std::string& line, std::size_t& pos, int base, int maxDigits)
{
    char32_t code = 0;
    for (int i = 0; i < maxDigits && pos < line.size() && DigitValue(line[pos]) < base; ++i, ++pos)
        code = code * base + DigitValue(line[pos]);
    return code;
}

// The character after a backslash, as Wine escapes it: \xNNNN (a UTF-16 unit,
// up to four digits), \NNN octal, C's letters, else the character itself.
char32_t Unescaped(const std::string& line, std::size_t& pos)
{
    static const char kLetters[] = "abtnvfre";
    static const char kControls[] = {7, 8, 9, 10, 11, 12, 13, 27};
    const char c = line[pos];
    if (c == 'x' && pos + 1 < line.size() && DigitValue(line[pos + 1]) < 16)
        return DigitsAt(line, ++pos, 16, 4);
    if (c >= '0' && c <= '7')
        return DigitsAt(line, pos, 8, 3);
    ++pos;
    const char* letter = std::strchr(kLetters, c);
    return letter && c ? kControls[letter - kLetters] : static_cast<unsigned char>(c);
}

// Escaped text from pos up to the unescaped `end`, leaving pos after it; as
// Windows-1250 bytes. Unescaped bytes above 0x7F are UTF-8 (newer Wine).
bool ReadEscaped(const std::string& line, std::size_t& pos, char end, std::string& text)
{
    text.clear();
    while (pos < line.size()) {
        const char c = line[pos];
        if (c == end) {
            ++pos;
            return true;
        }
        if (c == '\\' && ++pos == line.size())
            return false;
        text += Cp1250Of(c == '\\' ? Unescaped(line, pos) : NextUtf8(line, pos));
    }
    return false;
}

// "01,02,..." as bytes.
std::string HexBytes(const char* list)
{
    std::string bytes;
    while (*list) {
        char* end = nullptr;
        const unsigned long byte = std::strtoul(list, &end, 16);
        if (end == list)
            break;
        bytes += static_cast<char>(byte);
        list = *end == ',' ? end + 1 : end;
    }
    return bytes;
}

std::string Cp1250OfUtf16(const std::string& bytes)
{
    std::string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += Cp1250Of(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    return text;
}

bool IsStringType(unsigned long type)
{
    return type == 1 || type == 2 || type == 7; // REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ
}

// The data after "name"=: "text" and str(N):"text" (stored with their NUL),
// hex:.. and hex(N):.. (strings among them are UTF-16). Other kinds (dword)
// cannot hold a path and are left out.
bool ReadData(const std::string& line, std::size_t pos, CWineRegistry::Value& value)
{
    const char* data = line.c_str() + pos;
    if (*data == '"' || std::strncmp(data, "str(", 4) == 0) {
        pos = line.find('"', pos);
        value.isString = true;
        if (pos == std::string::npos || !ReadEscaped(line, ++pos, '"', value.data))
            return false;
        value.data += '\0';
        return true;
    }
    if (std::strncmp(data, "hex", 3) != 0 || !std::strchr(data, ':'))
        return false;
    const unsigned long type = data[3] == '(' ? std::strtoul(data + 4, nullptr, 16) : 3; // REG_BINARY
    const std::string bytes = HexBytes(std::strchr(data, ':') + 1);
    value.isString = IsStringType(type);
    value.data = value.isString ? Cp1250OfUtf16(bytes) : bytes;
    return true;
}

// "name"=data or @=data (the default value, named "").
bool ReadValue(const std::string& line, CWineRegistry::Value& value)
{
    std::size_t pos = 1;
    if (line[0] == '"' && !ReadEscaped(line, pos, '"', value.name))
        return false;
    if (pos >= line.size() || line[pos] != '=')
        return false;
    return ReadData(line, pos + 1, value);
}

// A line of the file; a value's hex data goes on over lines that end in a backslash.
bool ReadLine(std::istream& file, std::string& line)
{
    if (!std::getline(file, line))
        return false;
    const bool isValue = !line.empty() && (line[0] == '"' || line[0] == '@');
    std::string more;
    while (true) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!isValue || line.empty() || line.back() != '\\' || !std::getline(file, more))
            return true;
        line.pop_back();
        line += more.substr(std::min(more.find_first_not_of(" \t"), more.size()));
    }
}

// The values of the first of `names` that the file holds, in one pass; in a
// 64-bit prefix the last of them first, as a 32-bit program there sees its
// Wow6432Node keys. A key that Wine writes only as the parent of others exists too.
std::optional<Values> ReadKey(std::istream& file, const std::vector<std::string>& names)
{
    std::vector<std::optional<Values>> found(names.size());
    Values* current = nullptr;
    bool win64 = false;
    std::string line;
    std::string name;
    while (ReadLine(file, line)) {
        if (line.empty())
            continue;
        if (line == "#arch=win64")
            win64 = true;
        if (line[0] == '[') {
            current = nullptr;
            std::size_t pos = 1;
            if (!ReadEscaped(line, pos, ']', name))
                continue;
            for (std::size_t i = 0; i < names.size(); ++i) {
                const bool isKey = EqualsAsciiNoCase(name, names[i]);
                if ((isKey || StartsWithNoCase(name, names[i] + "\\")) && !found[i])
                    found[i].emplace();
                if (isKey)
                    current = &*found[i];
            }
        } else if (current && (line[0] == '"' || line[0] == '@')) {
            CWineRegistry::Value value;
            if (ReadValue(line, value))
                current->push_back(std::move(value));
        }
    }
    if (win64)
        std::reverse(found.begin(), found.end());
    for (std::optional<Values>& values : found)
        if (values)
            return std::move(values);
    return std::nullopt;
}

// The key as given, then where a 64-bit prefix keeps a 32-bit program's key.
std::vector<std::string> LookupNames(const std::string& subKey)
{
    std::vector<std::string> names{subKey};
    if (StartsWithNoCase(subKey, kSoftware))
        names.push_back(kSoftware + (kWowNode + subKey.substr(sizeof kSoftware - 1)));
    return names;
}

} // namespace

CWineRegistry::CWineRegistry(std::string prefix) : m_prefix(std::move(prefix)) {}

long CWineRegistry::OpenKey(RegRoot, const char* subKey, unsigned, unsigned, RegKey& key)
{
    std::ifstream file(m_prefix + "/system.reg", std::ios::binary);
    if (!file)
        return kFileNotFound;
    std::optional<Values> values = ReadKey(file, LookupNames(subKey));
    if (!values)
        return kFileNotFound;
    key = m_nextKey++;
    m_openKeys[key] = std::move(*values);
    return kRegSuccess;
}

// As RegQueryValueExA: the count includes a string's NUL when it was stored
// with one; a string stored without one gains one where the buffer has room.
long CWineRegistry::QueryValue(RegKey key, const char* valueName, unsigned char* data, std::uint32_t& size)
{
    const auto open = m_openKeys.find(key);
    if (open == m_openKeys.end())
        return kInvalidHandle;
    const std::string name = valueName ? valueName : "";
    for (const Value& value : open->second) {
        if (!EqualsAsciiNoCase(value.name, name))
            continue;
        const std::uint32_t needed = static_cast<std::uint32_t>(value.data.size());
        const std::uint32_t capacity = size;
        size = needed;
        if (data == nullptr)
            return kRegSuccess;
        if (needed > capacity)
            return kRegMoreData;
        std::memcpy(data, value.data.data(), needed);
        if (value.isString && needed < capacity && (needed == 0 || value.data.back() != '\0'))
            data[needed] = 0;
        return kRegSuccess;
    }
    return kFileNotFound;
}

void CWineRegistry::CloseKey(RegKey key)
{
    m_openKeys.erase(key);
}

std::string CWineRegistry::FindPath(const std::string& path, std::size_t fixedLength)
{
    if (path.size() >= 2 && path[1] == ':')
        return UnixPathInPrefix(m_prefix, path).value_or(path);
    return CPosixSystem::FindPath(path, fixedLength);
}
