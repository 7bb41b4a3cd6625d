// Makes a small demo game: a game folder whose data folder holds three LOD
// archives: two of texts, one of each variant, some of their texts compressed
// as the game keeps them, the second with a picture, a mip-mapped texture and
// a font too, and a sprites archive; beside it a patch that translates some of
// those texts and a readme. Everything lodpatch and the installer need to run.

#include "CommandLine.h"
#include "EntryCompression.h"
#include "FileStream.h"
#include "LodWriter.h"
#include "PathText.h"
#include "PatchWriter.h"

#include <algorithm>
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

void Put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void Put16(std::string& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

// A palette of four colours, the rest black.
std::string DemoPalette()
{
    std::string palette(768, '\0');
    const unsigned char colours[4][3] = {{20, 20, 60}, {230, 200, 90}, {160, 40, 30}, {240, 240, 240}};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 3; ++k)
            palette[3 * c + k] = static_cast<char>(colours[c][k]);
    return palette;
}

// A picture entry (see PictureEntry.h): levels of halved size after the
// first, pixels compressed, then the palette.
CLodWriter::Entry PictureEntry(const char* name, std::uint32_t width, std::uint32_t height, int levels)
{
    std::string pixels;
    for (int k = 0; k < levels; ++k) {
        const std::uint32_t w = width >> k, h = height >> k;
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                pixels += static_cast<char>(y == h / 2 ? 3 : ((x << k) / 4 + (y << k) / 4) % 3);
    }
    const std::string data = Deflate(pixels);
    std::string header(kEntryHeaderBytes, '\0');
    Put32(header, 0, width * height);
    Put32(header, 4, static_cast<std::uint32_t>(data.size()));
    Put16(header, 8, width);
    Put16(header, 10, height);
    for (int bit = 0; bit < 16; ++bit) {
        if ((1u << bit) == width)
            Put16(header, 12, bit);
        if ((1u << bit) == height)
            Put16(header, 14, bit);
    }
    Put16(header, 16, width - 1);
    Put16(header, 18, height - 1);
    Put32(header, 24, static_cast<std::uint32_t>(pixels.size()));
    CLodWriter::Entry entry;
    entry.name = name;
    std::copy(header.begin(), header.end(), entry.header.begin());
    entry.payload = data + DemoPalette();
    return entry;
}

// A font (see GameFont.h) with the glyphs A, B and C in English letters only:
// a translator adds the Czech ones.
std::string DemoFont()
{
    const unsigned lineHeight = 7;
    std::string font(4128, '\0');
    font[1] = static_cast<char>(0xFF);
    Put16(font, 5, lineHeight);
    const std::string shapes[3] = {
        ".###."
        "#...#"
        "#...#"
        "#####"
        "#...#"
        "#...#"
        "#...#", // 5 x 7 each
        "####."
        "#...#"
        "####."
        "#...#"
        "#...#"
        "#...#"
        "####.",
        ".####"
        "#...."
        "#...."
        "#...."
        "#...."
        "#...."
        ".####",
    };
    std::string pixels;
    for (int g = 0; g < 3; ++g) {
        const unsigned code = 'A' + g;
        Put32(font, 32 + 12 * code, 1);
        Put32(font, 32 + 12 * code + 4, 5);
        Put32(font, 32 + 12 * code + 8, 1);
        Put32(font, 3104 + 4 * code, static_cast<std::uint32_t>(pixels.size()));
        for (unsigned i = 0; i < 5 * lineHeight; ++i)
            pixels += shapes[g][i] == '#' ? '\xFF' : '\0';
    }
    Put32(font, 32 + 12 * ' ' + 4, 3); // a space has width but no ink
    Put32(font, 3104 + 4 * ' ', static_cast<std::uint32_t>(pixels.size()));
    pixels += std::string(3 * lineHeight, '\0');
    return font + pixels;
}

CLodWriter::Entry FontEntry(const char* name)
{
    CLodWriter::Entry entry;
    entry.name = name;
    entry.header = HeaderOf(true);
    entry.payload = EncodeContent(DemoFont(), entry.header.data());
    return entry;
}

// A sprite (see SpriteEntry.h) whose first 16 bytes are the archive's name
// copy: its 12-byte name and the size of its pixels.
CLodWriter::Entry SpriteEntry(const char* name)
{
    const std::uint32_t width = 8, height = 6;
    std::string lines(8 * height, '\0');
    std::string pixels;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint32_t first = y < 3 ? 3 - y : y - 2, last = width - 1 - first;
        Put16(lines, 8 * y, first);
        Put16(lines, 8 * y + 2, last);
        Put32(lines, 8 * y + 4, static_cast<std::uint32_t>(pixels.size()));
        for (std::uint32_t x = first; x <= last; ++x)
            pixels += static_cast<char>(16 + 8 * y + x);
    }
    const std::string data = Deflate(pixels);
    std::string head(32, '\0');
    std::copy_n(name, std::char_traits<char>::length(name), head.begin());
    Put32(head, 12, static_cast<std::uint32_t>(data.size()));
    Put16(head, 16, width);
    Put16(head, 18, height);
    Put16(head, 20, 1); // palette pal001
    Put32(head, 28, static_cast<std::uint32_t>(pixels.size()));
    const std::string stored = head + lines + data;
    CLodWriter::Entry entry;
    entry.name = name;
    entry.nameCopy = stored.substr(0, 16);
    std::copy_n(stored.begin() + 16, kEntryHeaderBytes, entry.header.begin());
    entry.payload = stored.substr(16 + kEntryHeaderBytes);
    return entry;
}

std::string BuildSprites()
{
    CLodWriter lod(LodVariant::MMVI);
    const char kind[] = "sprites08"; // the head's folder record names the archive's kind
    for (std::size_t i = 0; i < sizeof kind - 1; ++i)
        lod.SetHeadByte(256 + i, static_cast<std::uint8_t>(kind[i]));
    lod.Add(SpriteEntry("knight"));
    return lod.Build();
}

template <std::size_t N>
std::string BuildArchive(LodVariant variant, const Text (&texts)[N], bool pictures = false)
{
    CLodWriter lod(variant);
    if (pictures) {
        lod.Add(PictureEntry("title", 24, 8, 1));
        lod.Add(PictureEntry("wall", 16, 16, 4));
        lod.Add(FontEntry("arrus.fnt"));
    }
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
    std::filesystem::create_directory(PathOf(path), error); // no error when it is a folder already
    return !error;
}

constexpr char kUsage[] =
    "Usage: make-demo DIR\n"
    "\n"
    "Makes a small demo game in DIR (made when missing): DIR/game, a game folder\n"
    "whose Data folder holds three LOD archives (texts, pictures, a font and a\n"
    "sprite), DIR/RO7ZO.PTC, a patch that\n"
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
                         WriteWholeFile(data + "icons.lod", BuildArchive(LodVariant::MMVIII, kIcons, true)) &&
                         WriteWholeFile(data + "sprites.lod", BuildSprites()) &&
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
