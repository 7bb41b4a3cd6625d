#include <windows.h>

#include "COleDialogTemplate.h"

#include <cstring>

namespace {

// Offsets in the two template layouts (DLGTEMPLATE and DLGTEMPLATEEX, and their items).
struct TemplateLayout {
    std::size_t style;     // of the dialog
    std::size_t itemCount; // WORD
    std::size_t menu;      // the variable part of the header starts here
    std::size_t itemStyle;
    std::size_t itemRect; // four shorts: x, y, cx, cy
    std::size_t itemId;
    std::size_t itemClass; // the variable part of an item starts here
    bool extended;
};

constexpr TemplateLayout kClassicLayout = {0, 8, 18, 0, 8, 16, 18, false};
constexpr TemplateLayout kExtendedLayout = {12, 16, 26, 8, 12, 20, 24, true};

WORD ReadWord(const BYTE* p)
{
    WORD value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

DWORD ReadDword(const BYTE* p)
{
    DWORD value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

short ReadShort(const BYTE* p)
{
    short value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

std::size_t AlignToDword(std::size_t offset)
{
    return (offset + 3) & ~std::size_t(3);
}

// Past a zero-terminated UTF-16 string.
std::size_t SkipString(const BYTE* base, std::size_t offset)
{
    while (ReadWord(base + offset) != 0) {
        offset += 2;
    }
    return offset + 2;
}

// Past a name or ordinal field: 0xFFFF and a number, or a string.
std::size_t SkipNameOrOrdinal(const BYTE* base, std::size_t offset)
{
    return ReadWord(base + offset) == 0xFFFF ? offset + 4 : SkipString(base, offset);
}

const TemplateLayout& LayoutOf(const BYTE* base)
{
    bool extended = ReadWord(base) == 1 && ReadWord(base + 2) == 0xFFFF;
    return extended ? kExtendedLayout : kClassicLayout;
}

// Where the first item starts: after menu, class, title and, with DS_SETFONT, the font.
std::size_t FirstItemOffset(const BYTE* base, const TemplateLayout& layout)
{
    std::size_t offset = SkipNameOrOrdinal(base, layout.menu);
    offset = SkipNameOrOrdinal(base, offset);
    offset = SkipString(base, offset);
    if (ReadDword(base + layout.style) & DS_SETFONT) {
        offset += layout.extended ? 6 : 2; // point size; weight, italic and character set
        offset = SkipString(base, offset);
    }
    return AlignToDword(offset);
}

// Past an item: its class, title and creation data (a byte count, then the bytes).
std::size_t ItemEnd(const BYTE* base, std::size_t item, const TemplateLayout& layout)
{
    std::size_t offset = SkipNameOrOrdinal(base, item + layout.itemClass);
    offset = SkipNameOrOrdinal(base, offset);
    WORD extra = ReadWord(base + offset);
    return offset + 2 + ((extra + 1u) & ~1u);
}

// The class id of an item whose class is written as one, "{...}".
bool ItemClassId(const BYTE* base, std::size_t item, const TemplateLayout& layout, CLSID& clsid)
{
    const BYTE* name = base + item + layout.itemClass;
    if (ReadWord(name) != L'{') {
        return false;
    }
    std::size_t end = SkipString(base, item + layout.itemClass);
    std::vector<WCHAR> text((end - item - layout.itemClass) / 2);
    std::memcpy(text.data(), name, text.size() * sizeof(WCHAR));
    return SUCCEEDED(::CLSIDFromString(text.data(), &clsid));
}

OleControlItem ReadControlItem(const BYTE* base, std::size_t item, const TemplateLayout& layout, const CLSID& clsid,
                               std::size_t index)
{
    const BYTE* rect = base + item + layout.itemRect;
    short x = ReadShort(rect);
    short y = ReadShort(rect + 2);
    UINT id = layout.extended ? ReadDword(base + item + layout.itemId) : ReadWord(base + item + layout.itemId);
    return {clsid,
            id,
            ReadDword(base + item + layout.itemStyle),
            {x, y, x + ReadShort(rect + 4), y + ReadShort(rect + 6)},
            index};
}

} // namespace

COleDialogTemplate::COleDialogTemplate(const DLGTEMPLATE* pTemplate) : m_original(pTemplate)
{
    const auto* base = reinterpret_cast<const BYTE*>(pTemplate);
    const TemplateLayout& layout = LayoutOf(base);
    std::size_t item = FirstItemOffset(base, layout);
    WORD count = ReadWord(base + layout.itemCount);
    for (std::size_t index = 0; index < count; ++index) {
        CLSID clsid;
        if (ItemClassId(base, item, layout, clsid)) {
            m_controls.push_back(ReadControlItem(base, item, layout, clsid, index));
        }
        item = AlignToDword(ItemEnd(base, item, layout));
    }
    if (!m_controls.empty()) {
        CopyWithoutControls(base);
    }
}

const DLGTEMPLATE* COleDialogTemplate::Template() const
{
    return m_copy.empty() ? m_original : reinterpret_cast<const DLGTEMPLATE*>(m_copy.data());
}

void COleDialogTemplate::CopyWithoutControls(const BYTE* base)
{
    const TemplateLayout& layout = LayoutOf(base);
    std::vector<BYTE> bytes(base, base + FirstItemOffset(base, layout));
    std::size_t item = bytes.size();
    WORD count = ReadWord(base + layout.itemCount);
    std::size_t next = 0; // the next control to leave out
    for (std::size_t index = 0; index < count; ++index) {
        std::size_t end = ItemEnd(base, item, layout);
        if (next < m_controls.size() && m_controls[next].index == index) {
            ++next;
        } else {
            bytes.insert(bytes.end(), base + item, base + end);
            bytes.resize(AlignToDword(bytes.size()));
        }
        item = AlignToDword(end);
    }
    WORD kept = static_cast<WORD>(count - m_controls.size());
    std::memcpy(bytes.data() + layout.itemCount, &kept, sizeof(kept));
    m_copy.resize(bytes.size() / sizeof(DWORD));
    std::memcpy(m_copy.data(), bytes.data(), bytes.size());
}
