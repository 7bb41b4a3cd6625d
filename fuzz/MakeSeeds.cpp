// Writes a few well-formed patch files and LOD archives as the fuzzers' seed
// corpus: make_fuzz_seeds <patch folder> <lod folder>.

#include "LodWriter.h"
#include "PatchWriter.h"

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

namespace {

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
    std::filesystem::create_directories(folder, error);
    for (std::size_t i = 0; i < count; ++i)
        if (!WriteWholeFile((folder / seeds[i].name).string(), seeds[i].bytes))
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <patch folder> <lod folder>\n");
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
    if (!WriteSeeds(argv[1], patches, std::size(patches)) || !WriteSeeds(argv[2], archives, std::size(archives))) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write the seeds\n");
        return 1;
    }
    return 0;
}
