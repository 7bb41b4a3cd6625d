// Reads the input as every kind of picture file lodpatch decodes: a BMP, a
// picture, palette or sprite entry, a font. Whatever a decoder accepts must
// encode and decode back to itself, and a font's glyph sheet and metrics must
// give the font back.

#include "BmpFile.h"
#include "FuzzInput.h"
#include "GameFont.h"
#include "GlyphSheet.h"
#include "PictureEntry.h"
#include "SpriteEntry.h"

#include <string>

namespace {

void CheckBmp(const std::string& bytes)
{
    BmpImage image;
    std::string problem;
    if (!DecodeBmp(bytes, image, problem))
        return;
    IndexedPicture picture;
    if (MapToPalette(image, SpriteGreys(), false, kKeyIndex, picture, problem)) {
        BmpImage again;
        Require(DecodeBmp(EncodeBmp(picture), again, problem));
        IndexedPicture back;
        Require(MapToPalette(again, picture.palette, true, kKeyIndex, back, problem) && back == picture);
    }
    MapToPalette(image, SpriteGreys(), true, kNoKeyIndex, picture, problem);
}

void CheckPicture(const std::string& bytes, std::uint32_t nameBytes)
{
    IndexedPicture picture, back;
    int levels = 0, levelsBack = 0;
    std::string problem;
    if (DecodePictureEntry(bytes, nameBytes, picture, levels)) {
        const std::string encoded = EncodePictureEntry(bytes, nameBytes, picture, problem);
        Require(DecodePictureEntry(encoded, nameBytes, back, levelsBack) && back == picture && levelsBack == levels);
    }
    DecodePaletteEntry(bytes, nameBytes, picture);
}

void CheckSprite(const std::string& bytes)
{
    IndexedPicture sprite, back;
    std::string problem;
    if (!DecodeSpriteEntry(bytes, sprite))
        return;
    Require(DecodeSpriteEntry(EncodeSpriteEntry(bytes, sprite, problem), back) && back == sprite);
}

void CheckFont(const std::string& bytes)
{
    GameFont font, back;
    std::string problem;
    if (!DecodeFont(bytes, font))
        return;
    Require(DecodeFont(EncodeFont(font), back) && back == font);
    const IndexedPicture sheet = DrawGlyphSheet(font);
    FontFile faulty;
    Require(ReadGlyphSheet(sheet, WriteFontMetrics(font, "f.bmp"), font, back, problem, faulty) && back == font);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckBmp(bytes);
    CheckPicture(bytes, 16);
    CheckPicture(bytes, 64);
    CheckSprite(bytes);
    CheckFont(bytes);
    return 0;
}
