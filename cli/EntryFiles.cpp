/*
 * Turns entries into the files a translator edits, and turns those files back into new stored
 * entries. FilesOfEntry decodes an entry by kind into NAME.bmp, or a glyph sheet and its metrics
 * for a font. PackFile reads the file given, checks it against the raw form and the entry's kind,
 * then hands it to PackFont, PackPicture or PackContent. Each of these compares the file with what
 * the entry already holds, decoded or as built bytes, and otherwise rebuilds the entry from its
 * prefix. Refusals carry a problem text for the user.
 */
#include "EntryFiles.h"

#include "BmpFile.h"
#include "Cp1250.h"
#include "EntryCompression.h"
#include "FileStream.h"
#include "GameFont.h"
#include "GlyphSheet.h"
#include "PictureEntry.h"
#include "SpriteEntry.h"

#include <limits>

namespace {

PackResult Refused(const std::string& problem)
{
    PackResult result;
    result.problem = problem;
    return result;
}

PackResult Packed(const std::string& stored, const std::string& newStored)
{
    PackResult result;
    result.ok = true;
    result.unchanged = newStored == stored;
    result.stored = newStored;
    return result;
}

// For callers that found the decoded content equal before building anything; stored stays empty.
PackResult Unchanged()
{
    PackResult result;
    result.ok = result.unchanged = true;
    return result;
}

// The entry with its content replaced, compressed where it was.
std::string WithContent(const std::string& stored, LodVariant variant, const std::string& content)
{
    const LodLayout layout = LayoutOf(variant);
    // The name copy and header come from the entry; the header handed on lies in this copy, so
    // nothing done through it reaches stored.
    std::string entry = stored.substr(0, layout.prefixBytes);
    auto* header = reinterpret_cast<std::uint8_t*>(entry.data()) + layout.nameBytes;
    return entry + EncodeContent(content, header);
}

bool LooksStored(const std::string& bytes, const std::string& stored, LodVariant variant)
{
    const LodLayout layout = LayoutOf(variant);
    // Both must hold a whole prefix before the name copies are compared; a file that begins with
    // the entry's name copy counts as stored.
    return bytes.size() >= layout.prefixBytes && stored.size() >= layout.prefixBytes &&
           bytes.compare(0, layout.nameBytes, stored, 0, layout.nameBytes) == 0;
}

bool IsPicture(const std::string& bytes)
{
    BmpImage image;
    std::string problem;
    return bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 || DecodeBmp(bytes, image, problem);
}

std::uint32_t ContentSizeOf(const std::string& stored, LodVariant variant)
{
    const LodLayout layout = LayoutOf(variant);
    if (stored.size() < layout.prefixBytes)
        return 0;
    return HeaderWord(reinterpret_cast<const std::uint8_t*>(stored.data()) + layout.nameBytes, kContentSizeWord);
}

// The line (from 1) of the first LF without a CR before it; 0 when none.
std::size_t FirstBareLf(const std::string& text)
{
    // For "a\r\nb\nc", the LF at index 2 follows a CR, so line becomes 2; the LF at index 4
    // follows 'b', so 2 is returned. A text opening with LF returns 1.
    std::size_t line = 1;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            if (i == 0 || text[i - 1] != '\r')
                return line;
            ++line;
        }
    return 0;
}

// Whether every line of the text ends with CR LF (and it has lines).
bool EndsLinesWithCrLf(const std::string& text)
{
    const std::size_t lf = text.find('\n');
    // lf > 0 guards the look behind it; a text without any LF gives false, so no line-end rule is
    // laid on it.
    return lf != std::string::npos && lf > 0 && text[lf - 1] == '\r' && FirstBareLf(text) == 0;
}

PackResult PackContent(EntryKind kind, const std::string& stored, LodVariant variant, std::string content,
                       const PackChoice& choice)
{
    PackResult result;
    // Conversion runs before the comparison, so a UTF-8 file equal to the entry once converted
    // still reports unchanged.
    if (kind == EntryKind::Text && choice.fromUtf8) {
        std::string converted, problem;
        if (!Utf8ToCp1250(content, converted, problem))
            return Refused(problem +
                           "; replace it with a character Windows-1250 has, or leave out --from-utf8 if "
                           "the text is in Windows-1250 already");
        content = converted;
    } else if (kind == EntryKind::Text) {
        // Without --from-utf8 the bytes go in as they are; a line that looks like UTF-8 only earns
        // a warning.
        if (const std::size_t line = FirstUtf8Line(content))
            result.warning = "line " + std::to_string(line) +
                             " looks like UTF-8, but the game reads Windows-1250; --from-utf8 converts it";
    }
    std::string current;
    const bool read = ContentOf(stored, variant, current);
    // The CR LF rule holds only where the entry's current text reads and uses CR LF throughout; an
    // unreadable or LF-only entry takes any line ends.
    if (kind == EntryKind::Text && read && EndsLinesWithCrLf(current))
        if (const std::size_t line = FirstBareLf(content))
            return Refused("line " + std::to_string(line) +
                           " ends with LF alone, where the entry's lines end with CR LF, as the game's texts do; "
                           "save it with Windows (CR LF) line endings");
    // When the current content could not be read, the entry is always rebuilt.
    if (read && current == content)
        result.unchanged = true;
    else
        result.stored = WithContent(stored, variant, content);
    result.ok = true;
    return result;
}

// A font comes back from its glyph sheet and metrics (NAME.bmp, NAME.txt,
// either named), or as the content itself where the file has the entry's name.
PackResult PackFont(const std::string& name, const std::string& stored, LodVariant variant, const std::string& path,
                    const std::string& bytes)
{
    std::string content;
    GameFont original, font;
    // The stored font must decode first: it is the baseline for the comparisons and is handed to
    // ReadGlyphSheet.
    if (!ContentOf(stored, variant, content) || !DecodeFont(content, original))
        return Refused("the entry is no font");
    const std::string suffix = path.size() > 4 ? path.substr(path.size() - 4) : "";
    // Only lower- or upper-case .bmp and .txt mean a sheet or metrics file; any other file, such
    // as arial.fnt itself, must be a whole font.
    if (suffix != ".bmp" && suffix != ".txt" && suffix != ".BMP" && suffix != ".TXT") {
        if (!DecodeFont(bytes, font))
            return Refused("is no font the game can read; give " + WhatPackTakes(EntryKind::Font, name));
        // Fonts are compared decoded, so a file whose bytes differ but decode to the same font
        // leaves the entry unchanged; otherwise the file's own bytes go in.
        return font == original ? Unchanged() : Packed(stored, WithContent(stored, variant, bytes));
    }
    // Whichever file of the pair was named, both stem.bmp and stem.txt are read.
    const std::string stem = path.substr(0, path.size() - 4);
    std::string sheetBytes, metrics, problem;
    if (!ReadWholeFile(stem + ".bmp", sheetBytes) || !ReadWholeFile(stem + ".txt", metrics))
        return Refused("a font takes both its glyph sheet and its metrics: \"" + stem + ".bmp\" and \"" + stem +
                       ".txt\" could not both be read");
    BmpImage image;
    IndexedPicture sheet;
    // Blame starts on the sheet: a failure in DecodeBmp or MapToPalette is the sheet's, and
    // ReadGlyphSheet may set faulty to the metrics.
    FontFile faulty = FontFile::Sheet;
    if (!DecodeBmp(sheetBytes, image, problem) ||
        !MapToPalette(image, GlyphSheetPalette(), false, kKeyIndex, sheet, problem) ||
        !ReadGlyphSheet(sheet, metrics, original, font, problem, faulty)) {
        PackResult refused = Refused(problem);
        refused.faultyFile = stem + (faulty == FontFile::Sheet ? ".bmp" : ".txt");
        return refused;
    }
    return font == original ? Unchanged() : Packed(stored, WithContent(stored, variant, EncodeFont(font)));
}

PackResult PackPicture(EntryKind kind, const std::string& name, const std::string& stored, LodVariant variant,
                       const std::string& bytes)
{
    const std::uint32_t nameBytes = LayoutOf(variant).nameBytes;
    BmpImage image;
    IndexedPicture current, picture;
    int levels = 0;
    std::string problem;
    if (!DecodeBmp(bytes, image, problem))
        return Refused(problem + "; give " + WhatPackTakes(kind, name));
    std::string entry;
    // A palette goes straight to its encoder; whether it changed is settled by Packed comparing
    // the built bytes.
    if (kind == EntryKind::Palette) {
        entry = EncodePaletteEntry(stored, image, problem);
    } else if (kind == EntryKind::Sprite) {
        DecodeSpriteEntry(stored, current);
        // A sprite's file may use only the greys of SpriteGreys, the ramp extract wrote.
        if (!MapToPalette(image, SpriteGreys(), false, kKeyIndex, picture, problem))
            return Refused(problem + " (the grey ramp extract wrote); nothing is dithered");
        if (picture.pixels == current.pixels && picture.width == current.width)
            return Unchanged();
        entry = EncodeSpriteEntry(stored, picture, problem);
    } else {
        DecodePictureEntry(stored, nameBytes, current, levels);
        // Colours must be ones of the entry's own palette; the picture is then compared whole to
        // find it unchanged.
        if (!MapToPalette(image, current.palette, true, kKeyIndex, picture, problem))
            return Refused(problem +
                           "; use only the palette's colours, or save the picture indexed (8-bit): "
                           "nothing is dithered");
        if (picture == current)
            return Unchanged();
        entry = EncodePictureEntry(stored, nameBytes, picture, problem);
    }
    // An empty result from an encoder means it refused, with problem saying why.
    return entry.empty() ? Refused(problem) : Packed(stored, entry);
}

} // namespace

std::vector<EditedFile> FilesOfEntry(EntryKind kind, const std::string& name, const std::string& stored,
                                     LodVariant variant)
{
    IndexedPicture picture;
    int levels = 0;
    switch (kind) {
    case EntryKind::Picture:
        DecodePictureEntry(stored, LayoutOf(variant).nameBytes, picture, levels);
        return {{name + ".bmp", EncodeBmp(picture)}};
    case EntryKind::Palette:
        DecodePaletteEntry(stored, LayoutOf(variant).nameBytes, picture);
        return {{name + ".bmp", EncodeBmp(picture)}};
    case EntryKind::Sprite:
        DecodeSpriteEntry(stored, picture);
        return {{name + ".bmp", EncodeBmp(picture)}};
    case EntryKind::Font: {
        std::string content;
        GameFont font;
        ContentOf(stored, variant, content);
        DecodeFont(content, font);
        return {{name + ".bmp", EncodeBmp(DrawGlyphSheet(font))},
                {name + ".txt", WriteFontMetrics(font, name + ".bmp")}};
    }
    // Text, data and stored entries give no files here; their content is written as it is.
    default:
        return {};
    }
}

PackResult PackFile(EntryKind kind, const std::string& name, const std::string& stored, LodVariant variant,
                    bool spritesArchive, const std::string& path, const PackChoice& choice)
{
    const std::string instead = "; give " + WhatPackTakes(kind, name);
    std::string bytes;
    // A file of 4 GiB or more fails here like an unreadable one.
    if (!ReadWholeFile(path, bytes))
        return Refused("cannot be read (or it is 4 GiB or more)");
    if (choice.raw) {
        // With --raw the file must begin with the entry's name copy, and its kind, found from its
        // own bytes, must be the entry's unless the entry is Stored; it then goes in byte for
        // byte.
        if (!LooksStored(bytes, stored, variant))
            return Refused(
                "is not the entry as 'lodpatch extract --raw' writes it (it does not begin with the "
                "entry's name copy)");
        if (kind != EntryKind::Stored && KindOf(name, bytes, variant, spritesArchive) != kind)
            return Refused(std::string("is no ") + KindName(kind) + " the game can read, as the entry is");
        return Packed(stored, bytes);
    }
    // A Stored entry can be replaced only raw; the message gives the content size its header
    // claims.
    if (kind == EntryKind::Stored)
        return Refused(
            "the entry is stored in a form lodpatch does not read: its payload is no picture, and no zlib "
            "stream of the " +
            std::to_string(ContentSizeOf(stored, variant)) +
            " bytes its header gives (header word 6); only 'lodpatch pack --raw' puts it back, from the "
            "file 'lodpatch extract --raw' writes");
    // Checked after the raw branch: without --raw, a file that begins like the stored entry is
    // taken for a raw extract given by mistake.
    if (LooksStored(bytes, stored, variant))
        return Refused("is the entry as stored, as 'lodpatch extract --raw' writes it; give " +
                       WhatPackTakes(kind, name) + ", or pack this one with --raw");
    switch (kind) {
    case EntryKind::Font:
        return PackFont(name, stored, variant, path, bytes);
    case EntryKind::Picture:
    case EntryKind::Palette:
    case EntryKind::Sprite: {
        return PackPicture(kind, name, stored, variant, bytes);
    }
    default:
        // Text and data files are refused when they are pictures, which catches a BMP or PNG given
        // for the wrong entry.
        if (IsPicture(bytes))
            return Refused(std::string("is a picture, but the entry is ") + KindName(kind) + instead);
        return PackContent(kind, stored, variant, bytes, choice);
    }
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    CFileStream in;
    // Anything above the 32-bit size range is refused before any byte is read.
    if (!in.Open(path, "rb") || in.Size() > std::numeric_limits<std::uint32_t>::max())
        return false;
    bytes.assign(static_cast<std::size_t>(in.Size()), '\0');
    return in.Read(bytes.data(), bytes.size());
}
