/*
 * Decides what an entry holds by trying the sprite, picture, palette and font decoders on its
 * stored bytes in a fixed order, then falling back to its name. It also names each kind and the
 * files pack expects for it. ContentOf strips the name copy and header from the stored bytes and
 * inflates the payload where the header says so.
 */
#include "EntryKind.h"

#include "AsciiCase.h"
#include "EntryCompression.h"
#include "GameFont.h"
#include "PictureEntry.h"
#include "SpriteEntry.h"

namespace {

bool EndsWith(const std::string& name, const char* suffix)
{
    const std::string tail(suffix);
    // The name must be longer than the suffix, so a name that is only ".txt" does not match. The
    // tail is folded before the compare, while the suffix is compared as given.
    return name.size() > tail.size() && FoldedAscii(name.substr(name.size() - tail.size())) == tail;
}

} // namespace

const char* KindName(EntryKind kind)
{
    switch (kind) {
    case EntryKind::Text:
        return "text";
    case EntryKind::Data:
        return "data";
    case EntryKind::Picture:
        return "picture";
    case EntryKind::Palette:
        return "palette";
    case EntryKind::Sprite:
        return "sprite";
    case EntryKind::Font:
        return "font";
    case EntryKind::Stored:
        // Stored breaks out to the final return, which any value outside the listed cases also
        // reaches.
        break;
    }
    return "stored";
}

std::string WhatPackTakes(EntryKind kind, const std::string& name)
{
    switch (kind) {
    case EntryKind::Text:
        return "the text 'lodpatch extract' writes, " + name + ", in Windows-1250";
    case EntryKind::Data:
        return "the file 'lodpatch extract' writes, " + name;
    case EntryKind::Picture:
    case EntryKind::Palette:
    case EntryKind::Sprite:
        return "the BMP picture 'lodpatch extract' writes, " + name + ".bmp";
    case EntryKind::Font:
        return "the glyph sheet and metrics 'lodpatch extract' writes, " + name + ".bmp and " + name + ".txt";
    case EntryKind::Stored:
        break;
    }
    return "the file 'lodpatch extract --raw' writes, through 'lodpatch pack --raw'";
}

bool ContentOf(const std::string& stored, LodVariant variant, std::string& content)
{
    const LodLayout layout = LayoutOf(variant);
    if (stored.size() < layout.prefixBytes)
        return false;
    // The header sits after the name copy, and the payload after both.
    const auto* header = reinterpret_cast<const std::uint8_t*>(stored.data()) + layout.nameBytes;
    content = stored.substr(layout.prefixBytes);
    if (!IsCompressed(header))
        return true;
    // The payload is moved out first because InflateExactly writes into content.
    const std::string payload = std::move(content);
    return InflateExactly(payload, HeaderWord(header, kContentSizeWord), content);
}

EntryKind KindOf(const std::string& name, const std::string& stored, LodVariant variant, bool spritesArchive)
{
    const std::uint32_t nameBytes = LayoutOf(variant).nameBytes;
    IndexedPicture picture;
    int levels = 0;
    // Sprites are tried only in a sprites archive of the MMVI variant. Pictures are tried before
    // palettes and fonts, and only names starting with "pal" are tried as palettes.
    if (spritesArchive && variant == LodVariant::MMVI && DecodeSpriteEntry(stored, picture))
        return EntryKind::Sprite;
    if (DecodePictureEntry(stored, nameBytes, picture, levels))
        return EntryKind::Picture;
    if (FoldedAscii(name.substr(0, 3)) == "pal" && DecodePaletteEntry(stored, nameBytes, picture))
        return EntryKind::Palette;
    std::string content;
    // An entry whose payload does not inflate to its header's size can only go out raw.
    if (!ContentOf(stored, variant, content))
        return EntryKind::Stored;
    GameFont font;
    if (EndsWith(name, ".fnt") && DecodeFont(content, font))
        return EntryKind::Font;
    return KindByName(name);
}

EntryKind KindByName(const std::string& name)
{
    return EndsWith(name, ".txt") || EndsWith(name, ".str") ? EntryKind::Text : EntryKind::Data;
}
