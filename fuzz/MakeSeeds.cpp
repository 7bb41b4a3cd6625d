// Writes a few well-formed patch files and LOD archives as the fuzzers' seed
// corpus: make_fuzz_seeds <patch folder> <lod folder>.

#include "LodWriter.h"
#include "PatchWriter.h"

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

namespace {

// Every patch seed entry gets the same fixed header words and extras; only headerWord6 follows the
// payload, so an empty payload gives 0 there.
CPatchWriter::Entry PatchEntryOf(const std::string& name, std::uint8_t kind, const std::string& payload)
{
    CPatchWriter::Entry entry;
    entry.name = name;
    entry.kind = kind;
    entry.headerWord1 = 0x11223344;
    entry.headerWord6 = static_cast<std::uint32_t>(payload.size());
    entry.payload = payload;
    entry.extra1 = 7;
    entry.extra2 = 9;
    return entry;
}

// Only the first header byte and the two words are set; every other field keeps
// CLodWriter::Entry's default.
CLodWriter::Entry LodEntryOf(const std::string& name, const std::string& payload)
{
    CLodWriter::Entry entry;
    entry.name = name;
    entry.header[0] = 0x2A;
    entry.payload = payload;
    entry.word3 = 5;
    entry.word4 = 6;
    return entry;
}

// The second section holds two entries both named stats.txt with different kinds, one of them with
// an empty payload, so duplicate names and a zero-length payload are in the corpus.
std::string TwoSectionPatch()
{
    CPatchWriter patch;
    patch.AddSection("events.lod");
    patch.Add(PatchEntryOf("global.txt", 0, "Vitejte"));
    patch.Add(PatchEntryOf("quests.txt", 1, "Najdete posadku"));
    patch.AddSection("icons.lod");
    patch.Add(PatchEntryOf("stats.txt", 1, ""));
    patch.Add(PatchEntryOf("stats.txt", 3, "Sila"));
    return patch.Build();
}

std::string EmptySectionPatch()
{
    CPatchWriter patch;
    patch.SetMagicField("navu patch might&magic viii");
    patch.AddSection("games.lod");
    return patch.Build();
}

// Each archive holds the same three entries, the middle one empty. The scattered form only adds
// the SetDataOrder and SetGap calls.
std::string Archive(LodVariant variant, bool scattered)
{
    CLodWriter lod(variant);
    lod.Add(LodEntryOf("global.txt", "Welcome to Emerald Island!"));
    lod.Add(LodEntryOf("empty.txt", ""));
    lod.Add(LodEntryOf("quests.txt", "Find the missing crew."));
    if (scattered) {
        lod.SetDataOrder({2, 0, 1});
        lod.SetGap(3);
    }
    return lod.Build();
}

struct Seed {
    const char* name;
    std::string bytes;
};

bool WriteSeeds(const std::filesystem::path& folder, const Seed* seeds, std::size_t count)
{
    std::error_code error;
    // The error_code overload does not throw; a folder that could not be made surfaces as the
    // first failed WriteWholeFile.
    std::filesystem::create_directories(folder, error);
    for (std::size_t i = 0; i < count; ++i)
        if (!WriteWholeFile((folder / seeds[i].name).string(), seeds[i].bytes))
            return false;
    return true;
}

// Little-endian: U16(0x1234) gives the bytes 34 12, and bits above the low 16 are dropped.
std::string U16(std::uint32_t value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string U32(std::uint32_t value)
{
    // Low half first, so U32(0x11223344) gives 44 33 22 11.
    return U16(value & 0xFFFF) + U16(value >> 16);
}

// A 4 x 4 picture with two smaller levels, stored as it is, in an MMVI entry.
std::string PictureSeed()
{
    std::string pixels;
    // The 21 pixel bytes cycle through the values 0 to 4.
    for (int i = 0; i < 21; ++i)
        pixels += static_cast<char>(i % 5);
    return std::string(16, 'p') + U32(16) + U32(21) + U16(4) + U16(4) + U16(2) + U16(2) + U16(3) + U16(3) + U32(0) +
           U32(0) + U32(0) + pixels + std::string(768, '\x40');
}

// A sprite 4 x 2, its second row empty.
std::string SpriteSeed()
{
    return std::string(12, 's') + U32(2) + U16(4) + U16(2) + std::string(8, '\0') + U32(0) + U16(1) + U16(2) +
           U32(0) + U16(0xFFFF) + U16(0xFFFF) + U32(2) + "\x05\x06";
}

// A font of two glyphs, A and B, two rows high.
std::string FontSeed()
{
    // The five bytes A, B and three zeros, then U16(2) and 25 zero bytes, make 32 bytes before the
    // per-character tables.
    std::string font = std::string("AB\0\0\0", 5) + U16(2) + std::string(25, '\0');
    // 256 records of three words, one per character code; only A and B get 1 in the middle word.
    for (int c = 0; c < 256; ++c)
        font += U32(1) + U32(c == 'A' || c == 'B' ? 1 : 0) + U32(1);
    // A second table of 256 words, 0 everywhere except 2 at B.
    for (int c = 0; c < 256; ++c)
        font += U32(c == 'B' ? 2 : 0);
    return font + "\xFF\x01\xFF\xFF";
}

// A BMP of 2 x 2 pixels in 24 bits, as an editor saves one.
std::string BmpSeed()
{
    // Per the BMP layout, a 14-byte file header plus a 40-byte info header is the pixel offset 54.
    // Each 2-pixel row is 6 bytes padded to 8, which gives 16 pixel bytes and a file of 70.
    return "BM" + U32(70) + U32(0) + U32(54) + U32(40) + U32(2) + U32(2) + U16(1) + U16(24) + U32(0) + U32(16) +
           U32(0) + U32(0) + U32(0) + U32(0) +
           std::string("\x01\x02\x03\x04\x05\x06\0\0\x07\x08\x09\x0A\x0B\x0C\0\0", 16);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <patch folder> <lod folder> <picture folder>\n");
        return 2;
    }
    const Seed patches[] = {
        {"no-sections.ptc", CPatchWriter().Build()},
        {"empty-section.ptc", EmptySectionPatch()},
        {"two-sections.ptc", TwoSectionPatch()},
    };
    const Seed archives[] = {
        {"mm8-packed.lod", Archive(LodVariant::MMVIII, false)},
        {"mm8-scattered.lod", Archive(LodVariant::MMVIII, true)},
        {"mm6-packed.lod", Archive(LodVariant::MMVI, false)},
        {"mm6-scattered.lod", Archive(LodVariant::MMVI, true)},
        {"mm6-empty.lod", CLodWriter(LodVariant::MMVI).Build()},
    };
    const Seed pictures[] = {
        {"picture.entry", PictureSeed()},
        {"sprite.entry", SpriteSeed()},
        {"font.fnt", FontSeed()},
        {"true-colour.bmp", BmpSeed()},
    };
    // The || stops at the first folder that fails, so later folders are not written. The exit code
    // is then 1; it is 2 for a wrong argument count.
    if (!WriteSeeds(argv[1], patches, std::size(patches)) || !WriteSeeds(argv[2], archives, std::size(archives)) ||
        !WriteSeeds(argv[3], pictures, std::size(pictures))) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write the seeds\n");
        return 1;
    }
    return 0;
}
