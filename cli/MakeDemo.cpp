// Makes a small demo game: a game folder whose data folder holds two LOD
// archives, one of each variant, some of their texts compressed as the game
// keeps them, and beside it a patch that translates some of those texts and a
// readme. Everything lodpatch and the installer need to run.

#include "CommandLine.h"
#include "EntryCompression.h"
#include "FileStream.h"
#include "LodWriter.h"
#include "PatchWriter.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

struct Text {
    const char* name;
    const char* english;
    const char* czech;
    bool compressed; // as the game keeps its larger texts
};

// Spelt as the game's files are: the data folder and archive names in the
// patch need not match the letter case on disk.
const Text kEvents[] = {
    {"global.txt", "Welcome to Emerald Island!", "Vítejte na Smaragdovém ostrově!", false},
    {"quests.txt", "Find the missing crew.", "Najděte ztracenou posádku.", true},
    {"npcnews.txt", "The harvest was good this year.", "Letošní úroda byla dobrá.", false},
    {"scroll.txt", "Read me twice.", "", true},
};
const Text kIcons[] = {
    {"autonote.txt", "Fountains restore your health.", "Fontány obnovují zdraví.", true},
    {"stats.txt", "Might, Intellect, Personality", "Síla, Inteligence, Osobnost", false},
    {"class.txt", "Knight, Paladin, Archer", "Rytíř, Paladin, Lučištník", false},
    {"mapstats.txt", "Harmondale", "", false},
};

// A compressed entry's header repeats its content size in word 0, as the
// game's texts of patch kind 1 do; a stored one has 0 there.
std::array<std::uint8_t, kEntryHeaderBytes> HeaderOf(bool compressed)
{
    std::array<std::uint8_t, kEntryHeaderBytes> header{};
    if (compressed)
        SetHeaderWord(header.data(), kContentSizeWord, 1); // any size: it only says "compressed"
    SetHeaderWord(header.data(), kMirrorWord, compressed ? 1 : 0);
    return header;
}

template <std::size_t N>
std::string BuildArchive(LodVariant variant, const Text (&texts)[N])
{
    CLodWriter lod(variant);
    std::uint32_t serial = 1;
    for (const Text& text : texts) {
        CLodWriter::Entry entry;
        entry.name = text.name;
        entry.header = HeaderOf(text.compressed);
        entry.payload = EncodeContent(text.english, entry.header.data());
        entry.word3 = serial++;
        lod.Add(entry);
    }
    return lod.Build();
}

template <std::size_t N>
void AddSection(CPatchWriter& patch, const char* archiveName, const Text (&texts)[N])
{
    patch.AddSection(archiveName);
    for (const Text& text : texts) {
        if (*text.czech == '\0')
            continue; // stays as it is
        std::array<std::uint8_t, kEntryHeaderBytes> header = HeaderOf(text.compressed);
        CPatchWriter::Entry entry;
        entry.name = text.name;
        entry.kind = text.compressed ? kMirroringKind : 0; // it sets word 0 too
        entry.payload = EncodeContent(text.czech, header.data());
        entry.headerWord1 = HeaderWord(header.data(), kStoredSizeWord);
        entry.headerWord6 = HeaderWord(header.data(), kContentSizeWord);
        patch.Add(entry);
    }
}

constexpr char kReadme[] =
    "<html><head><meta charset=\"windows-1250\"><title>Čeština pro Might and Magic VII</title></head>\n"
    "<body><h1>Čeština pro Might and Magic VII</h1>\n"
    "<p>Tento překlad nahradí texty hry jejich českou podobou.</p></body></html>\n";

bool MakeFolder(const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directory(path, error); // no error when it is a folder already
    return !error;
}

constexpr char kUsage[] =
    "Usage: make-demo DIR\n"
    "\n"
    "Makes a small demo game in DIR (made when missing): DIR/game, a game folder\n"
    "whose Data folder holds two LOD archives, DIR/RO7ZO.PTC, a patch that\n"
    "translates some of their texts, and DIR/readme.htm. Files already there are\n"
    "replaced.\n"
    "\n"
    "  -h, --help  this help\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 usage error.\n";

int UsageError(const std::string& problem)
{
    std::fprintf(stderr, "make-demo: %s\nTry 'make-demo --help' for more information.\n", problem.c_str());
    return kExitUsage;
}

// The folder to make the demo in; an exit status when there is none to make.
std::optional<int> ParseArgs(const std::vector<std::string>& args, std::string& dir)
{
    const CCommandLine line(args, {}, {"-h", "--help"});
    if (!line.Error().empty())
        return UsageError(line.Error());
    if (line.Has("-h") || line.Has("--help")) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (line.Positionals().empty() || line.Positionals()[0].empty())
        return UsageError("DIR is missing");
    if (line.Positionals().size() > 1)
        return UsageError("unexpected argument \"" + line.Positionals()[1] + "\"");
    dir = line.Positionals()[0];
    return std::nullopt;
}

int MakeDemo(const std::string& dir)
{
    const std::string root = dir + "/";
    const std::string data = root + "game/Data/";
    if (!MakeFolder(root) || !MakeFolder(root + "game") || !MakeFolder(data)) {
        std::fprintf(stderr, "make-demo: cannot create %s\n", data.c_str());
        return kExitFailed;
    }

    CPatchWriter patch;
    AddSection(patch, "EVENTS.LOD", kEvents);
    AddSection(patch, "icons.lod", kIcons);
    const bool written = WriteWholeFile(data + "events.lod", BuildArchive(LodVariant::MMVI, kEvents)) &&
                         WriteWholeFile(data + "icons.lod", BuildArchive(LodVariant::MMVIII, kIcons)) &&
                         WriteWholeFile(root + "RO7ZO.PTC", patch.Build()) &&
                         WriteWholeFile(root + "readme.htm", kReadme);
    if (!written) {
        std::fprintf(stderr, "make-demo: cannot write the demo into %s\n", root.c_str());
        return kExitFailed;
    }
    std::printf("demo game in %sgame, patch %sRO7ZO.PTC\n", root.c_str(), root.c_str());
    return kExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    std::string dir;
    const std::optional<int> status = ParseArgs(std::vector<std::string>(argv + 1, argv + argc), dir);
    return FlushOutput("make-demo", status ? *status : MakeDemo(dir));
}
