/*
 * Runs the built lodpatch program as a child process inside a fresh game folder, then checks its
 * exit status, its text or --json report and the files it leaves. The fixtures build patch files
 * and LOD archives byte by byte, so the expected offsets and sizes follow from their layouts. info
 * reads a patch, list reads an archive's head and directory, and extract writes entries under
 * their names. Failures exit with 1 and leave no half report, and usage errors exit with 2. The
 * last tests cover games.lod and saved games, which list and extract read but diff and pack
 * refuse.
 */
#include "CommandRun.h"
#include "Cp1250.h"
#include "EntryCompression.h"
#include "Fixtures.h"
#include "GameFolder.h"
#include "JsonReport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The program's path comes from the LODPATCH_EXE macro, so each test drives the real executable
// through its command line.
const std::string kLodpatch = LODPATCH_EXE;

// Runs in the folder's root, so relative arguments such as game/data/a.lod or RO7ZO.PTC name files
// inside the fixture. The arguments are joined to the program path with a space into one command
// line.
Outcome Lodpatch(const CGameFolder& folder, const std::string& args)
{
    return RunIn(folder.Root(), kLodpatch + " " + args);
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    // directory_iterator yields entries in no set order, so the names are sorted before they are
    // compared. A folder that does not exist makes the iterator throw.
    std::sort(names.begin(), names.end());
    return names;
}

// Two sections; the first has a kind 1 entry (with extra values) and a kind 0
// entry with a Czech name.
std::string TwoSectionPatch()
{
    // The payloads are 3, 5 and 4 bytes, the 12 of the totals line. The entries keep the default
    // header words 0xA1A1A1A1 and 0xB6B6B6B6, except the Czech one, which sets words 1 and 6 to 7
    // and 9.
    CPatchWriter patch;
    patch.AddSection("EVENTS.LOD");
    patch.Add(PatchEntryOf("global.txt", "abc", 1));
    CPatchWriter::Entry czech = PatchEntryOf("Příliš.txt", "hello");
    czech.headerWord1 = 7;
    czech.headerWord6 = 9;
    patch.Add(czech);
    patch.AddSection("icons.lod");
    patch.Add(PatchEntryOf("stats.txt", "wxyz"));
    return patch.Build();
}

TEST(InspectInfo, ShowsSectionsEntriesAndTotals)
{
    CGameFolder folder;
    folder.WritePatch(TwoSectionPatch());

    const Outcome table = Lodpatch(folder, "info RO7ZO.PTC");
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.out,
              u8R"(RO7ZO.PTC: 2 sections, 3 entries, 12 payload bytes

Section 1: EVENTS.LOD, 2 entries
  KIND       WORD1       WORD6     PAYLOAD  EXTRA1  EXTRA2  NAME
     1  0xA1A1A1A1  0xB6B6B6B6           3  0xE1E1  0xE2E2  global.txt
     0  0x00000007  0x00000009           5       -       -  Příliš.txt

Section 2: icons.lod, 1 entry
  KIND       WORD1       WORD6     PAYLOAD  EXTRA1  EXTRA2  NAME
     0  0xA1A1A1A1  0xB6B6B6B6           4       -       -  stats.txt
)");

    // The JSON gives header words in decimal: 2711724449 is 0xA1A1A1A1, and extra1 57825 is
    // 0xE1E1. payloadOffset rises from 79 to 106 across the 3 bytes of global.txt and the 24-byte
    // head of the Czech entry, then to 148 across its 5 bytes and the second section's name, count
    // and entry head.
    const Outcome json = Lodpatch(folder, "info --json RO7ZO.PTC");
    EXPECT_EQ(json.status, 0) << json.err;
    // Payloads start after magic (32), count (4), counted names, kind, three
    // words and, for kind 1, two 16-bit extras.
    EXPECT_EQ(ParsedReport(json), nlohmann::json::parse(u8R"({"ok":true,"command":"info","patch":"RO7ZO.PTC",
              "sectionCount":2,"entryCount":3,"payloadSize":12,"sections":[
                {"name":"EVENTS.LOD","entryCount":2,"entries":[
                  {"name":"global.txt","kind":1,"headerWord1":2711724449,"headerWord6":3065427638,
                   "payloadSize":3,"payloadOffset":79,"extra1":57825,"extra2":58082},
                  {"name":"Příliš.txt","kind":0,"headerWord1":7,"headerWord6":9,"payloadSize":5,"payloadOffset":106}]},
                {"name":"icons.lod","entryCount":1,"entries":[
                  {"name":"stats.txt","kind":0,"headerWord1":2711724449,"headerWord6":3065427638,
                   "payloadSize":4,"payloadOffset":148}]}]})"));
}

TEST(InspectInfo, RefusesAForeignOrDamagedPatch)
{
    CGameFolder folder;
    const std::string good = TwoSectionPatch();
    CPatchWriter foreign;
    foreign.SetMagicField("NaVU Patch Might&Magic VII");
    std::string overcounted = good;
    overcounted[32] = 3; // three sections said, two there

    // 34 bytes hold the magic but only 2 of the count's 4 bytes. 60 bytes end somewhere inside the
    // first section, so only the prefix of that message is matched.
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"foreign magic", foreign.Build(), "is not a patch file: no patch signature"},
        {"too short for its count", good.substr(0, 34), "section count: count past the end of the file"},
        {"cut inside a payload", good.substr(0, good.size() - 1), "section 2 of 2: payload past the end of the file"},
        {"cut inside the first section", good.substr(0, 60), "section 1 of 2: "},
        {"more sections counted than held", overcounted, "section 3 of 3: name past the end of the file"},
    };
    // Each damaged file must exit with 1 and print nothing on stdout. Its --json report must carry
    // the message and path under error and have no sections key, so a failure never leaves a half
    // report.
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteWholeFile(folder.Root() + "bad.ptc", c.bytes));
        const Outcome outcome = Lodpatch(folder, "info bad.ptc");
        EXPECT_EQ(outcome.status, 1) << c.what;
        EXPECT_EQ(outcome.out, "") << c.what << ": no half report";
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << c.what << "\n" << outcome.err;
        const Outcome json = Lodpatch(folder, "info bad.ptc --json");
        EXPECT_EQ(json.status, 1) << c.what;
        const nlohmann::json report = ParsedReport(json);
        EXPECT_FALSE(report.contains("sections")) << c.what << ": no half report";
        EXPECT_NE(report["error"].value("message", "").find(c.message), std::string::npos) << c.what << "\n"
                                                                                           << json.out;
        EXPECT_EQ(report["error"]["path"], "bad.ptc") << c.what;
    }
    // A missing patch is a failure with status 1, not a usage error.
    EXPECT_EQ(Lodpatch(folder, "info missing.ptc").status, 1);
}

// An entry stored as it is: its header word 6, the content size of a
// compressed entry, is 0.
CLodWriter::Entry StoredEntryOf(const std::string& name, const std::string& payload, std::uint8_t seed = 1)
{
    // Zeroing header bytes 24 to 27 after LodEntryOf has filled the header makes extract write the
    // payload unchanged, which the tests below compare byte for byte.
    CLodWriter::Entry entry = LodEntryOf(name, payload, seed);
    StoreU32(entry.header.data() + 24, 0);
    return entry;
}

std::vector<CLodWriter::Entry> TwoEntries()
{
    // Seeds 1 and 2 give the two entries distinct header words, which list shows as word3
    // 0x03000001 and 0x03000002.
    return {StoredEntryOf("global.txt", "abc", 1), StoredEntryOf("Příliš.txt", "hello", 2)};
}

TEST(InspectList, ListsHeadAndDirectoryOfBothVariants)
{
    CGameFolder folder;
    folder.WriteArchive("six.lod", LodOf(LodVariant::MMVI, TwoEntries()));
    folder.WriteArchive("eight.lod", LodOf(LodVariant::MMVIII, TwoEntries()));

    // MMVI: 32-byte records and a 48-byte prefix; MMVIII: 76 and 96, no word 4.
    const Outcome six = Lodpatch(folder, "list --json game/data/six.lod");
    EXPECT_EQ(six.status, 0) << six.err;
    // In MMVI each entry's size is its payload plus the 48-byte prefix (3 + 48 = 51, 5 + 48 = 53).
    // The first entry sits at 64, past two 32-byte records, the second at 64 + 51 = 115, and
    // contentSize 168 is 64 + 51 + 53.
    EXPECT_EQ(ParsedReport(six),
              nlohmann::json::parse(u8R"({"ok":true,"command":"list","archive":"game/data/six.lod","variant":"MMVI",
                "head":{"directoryOffset":288,"contentSize":168,"headWord3":858993459,"entryCount":2},
                "entries":[
                  {"name":"global.txt","offset":64,"size":51,"payloadSize":3,"word3":50331649,"word4":67108865},
                  {"name":"Příliš.txt","offset":115,"size":53,"payloadSize":5,"word3":50331650,"word4":67108866}]})"));

    const Outcome eight = Lodpatch(folder, "list game/data/eight.lod --json");
    EXPECT_EQ(eight.status, 0) << eight.err;
    // In MMVIII the sizes are 3 + 96 = 99 and 5 + 96 = 101, placed after two 76-byte records
    // (152), so contentSize is 152 + 99 + 101 = 352. headWord3 858993459 is 0x33333333 in both
    // variants.
    EXPECT_EQ(ParsedReport(eight),
              nlohmann::json::parse(
                  u8R"({"ok":true,"command":"list","archive":"game/data/eight.lod","variant":"MMVIII",
                "head":{"directoryOffset":288,"contentSize":352,"headWord3":858993459,"entryCount":2},
                "entries":[
                  {"name":"global.txt","offset":152,"size":99,"payloadSize":3,"word3":50331649},
                  {"name":"Příliš.txt","offset":251,"size":101,"payloadSize":5,"word3":50331650}]})"));

    const Outcome table = Lodpatch(folder, "list game/data/six.lod");
    EXPECT_EQ(table.status, 0) << table.err;
    // The table shows the same values as the JSON, with the words in hex: word3 50331649 prints as
    // 0x03000001.
    EXPECT_EQ(table.out,
              u8R"(game/data/six.lod: MMVI archive, 2 entries
Head: directoryOffset 288, contentSize 168, headWord3 0x33333333, entryCount 2

      OFFSET        SIZE     PAYLOAD       WORD3       WORD4  NAME
          64          51           3  0x03000001  0x04000001  global.txt
         115          53           5  0x03000002  0x04000002  Příliš.txt
)");
}

TEST(InspectList, RefusesAnUnknownVersionOrADamagedArchive)
{
    CGameFolder folder;
    // Only the version text differs from a valid MMVIII archive, so the refusal names the known
    // variants rather than damage.
    CLodWriter unknown(LodVariant::MMVIII);
    unknown.SetVersionText("MMVIIII");
    unknown.Add(LodEntryOf("a.txt", "abc"));
    const std::string good = LodOf(LodVariant::MMVIII, TwoEntries());

    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"unknown version", unknown.Build(), "is not a LOD archive of the game (MMVI, MMVIII, GameMMVI or MMVII)"},
        {"last entry cut short", good.substr(0, good.size() - 1), "is damaged: entry past the end of the file"},
        {"directory cut short", good.substr(0, 300), "is damaged: directory past the end of the file"},
    };
    // Cutting the last byte leaves the directory whole but the last entry short. 300 bytes stop
    // inside the directory, which starts at 288 and runs 152 bytes.
    for (const auto& c : cases) {
        folder.WriteArchive("bad.lod", c.bytes);
        const Outcome outcome = Lodpatch(folder, "list game/data/bad.lod");
        EXPECT_EQ(outcome.status, 1) << c.what;
        EXPECT_EQ(outcome.out, "") << c.what;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << c.what << "\n" << outcome.err;
        const Outcome json = Lodpatch(folder, "list --json game/data/bad.lod");
        EXPECT_EQ(json.status, 1) << c.what;
        const nlohmann::json report = ParsedReport(json);
        EXPECT_FALSE(report.contains("entries")) << c.what << ": no half report";
        EXPECT_NE(report["error"].value("message", "").find(c.message), std::string::npos) << c.what << "\n"
                                                                                           << json.out;
        EXPECT_EQ(report["error"]["path"], "game/data/bad.lod") << c.what;
    }
}

TEST(InspectExtract, WritesPayloadsOrWholeEntriesUnderTheirNames)
{
    // Both variants must extract the same names and bytes, though their records and prefixes
    // differ in size.
    for (const LodVariant variant : {LodVariant::MMVI, LodVariant::MMVIII}) {
        SCOPED_TRACE(variant == LodVariant::MMVI ? "MMVI" : "MMVIII");
        CGameFolder folder;
        const std::vector<CLodWriter::Entry> entries = TwoEntries();
        folder.WriteArchive("a.lod", LodOf(variant, entries));

        const Outcome all = Lodpatch(folder, "extract game/data/a.lod -o out/new");
        EXPECT_EQ(all.status, 0) << all.err;
        EXPECT_EQ(all.out, "2 files written to out/new\n");
        // The file is named by the entry's name in UTF-8, as list shows it.
        EXPECT_EQ(FilesIn(folder.Root() + "out/new"), (std::vector<std::string>{u8"Příliš.txt", "global.txt"}));
        EXPECT_EQ(ReadWholeFile(folder.Root() + "out/new/global.txt"), "abc");
        EXPECT_EQ(ReadWholeFile(folder.Root() + u8"out/new/Příliš.txt"), "hello");

        // Names from the terminal pick by bytes or by UTF-8, A to Z in any case.
        const Outcome picked =
            Lodpatch(folder, std::string("extract game/data/a.lod GLOBAL.Txt ") + u8"příliš.TXT" + " --raw -o raw");
        // GLOBAL.Txt and příliš.TXT differ from the stored names only in letters A to Z, with the
        // Czech letters keeping their case, yet each picks its entry.
        EXPECT_EQ(picked.status, 0) << picked.err;
        // --raw writes each entry as stored: its name padded with zeros to the variant's name
        // field, then its header, then the payload. The file is named by the name converted from
        // CP1250 to UTF-8.
        for (const CLodWriter::Entry& entry : entries) {
            std::string stored = entry.name;
            stored.resize(LayoutOf(variant).nameBytes, '\0');
            stored.append(entry.header.begin(), entry.header.end());
            stored += entry.payload;
            EXPECT_EQ(ReadWholeFile(folder.Root() + "raw/" + Cp1250ToUtf8(entry.name)), stored) << entry.name;
        }

        // Options may come before the archive and names after it; one picked name writes exactly
        // one file.
        const Outcome one = Lodpatch(folder, "extract -o one game/data/a.lod gLoBaL.tXt");
        EXPECT_EQ(one.status, 0) << one.err;
        EXPECT_EQ(FilesIn(folder.Root() + "one"), std::vector<std::string>{"global.txt"});
    }
}

TEST(InspectExtract, NeverWritesOutsideTheFolder)
{
    CGameFolder folder;
    // These names climb out of the folder, name a folder or a root, carry a drive prefix or a
    // control byte, are empty, or are reserved or invalid on Windows. Each must be refused.
    const char* const hostile[] = {"../evil",  "a/b",    "..",        ".",       "",       "/abs", "\\evil",
                                   "..\\evil", "C:evil", "x\x1b[2Jy", "con.txt", "trail.", "what?"};
    std::vector<CLodWriter::Entry> entries;
    for (const char* name : hostile)
        entries.push_back(StoredEntryOf(name, "bad"));
    entries.push_back(StoredEntryOf("ok.txt", "good"));
    entries.push_back(StoredEntryOf("link.txt", "through the link"));
    entries.push_back(StoredEntryOf("hard.txt", "through the hard link"));
    folder.WriteArchive("a.lod", LodOf(LodVariant::MMVIII, entries));
    std::filesystem::create_directory(folder.Root() + "out");
    // out/link.txt is a symbolic link to a file that does not exist. Extract must not write
    // through it, so target never appears, and the link itself stays listed in out.
    std::filesystem::create_symlink(folder.Root() + "target", folder.Root() + "out/link.txt");
    ASSERT_TRUE(WriteWholeFile(folder.Root() + "linked", "kept"));
    // out/hard.txt shares its data with linked. Extract must put a new file in its place, so
    // hard.txt gets the entry's bytes while linked keeps its own.
    std::filesystem::create_hard_link(folder.Root() + "linked", folder.Root() + "out/hard.txt");

    const Outcome outcome = Lodpatch(folder, "extract game/data/a.lod -o out");
    // Status 1 reports the refused entries, yet ok.txt and hard.txt are still written. Messages
    // number entries from 1, so the empty name, fifth in the list, is entry 5.
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(FilesIn(folder.Root() + "out"), (std::vector<std::string>{"hard.txt", "link.txt", "ok.txt"}));
    EXPECT_EQ(ReadWholeFile(folder.Root() + "out/ok.txt"), "good") << "the safe entries are still written";
    EXPECT_EQ(ReadWholeFile(folder.Root() + "out/hard.txt"), "through the hard link");
    EXPECT_EQ(ReadWholeFile(folder.Root() + "linked"), "kept") << "a new file, not the hard link's";
    EXPECT_FALSE(FileExists(folder.Root() + "evil"));
    EXPECT_FALSE(FileExists(folder.Root() + "target"));
    EXPECT_NE(outcome.err.find("entry 1 \"../evil\" not written"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("entry 5 \"\" not written"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("\"x\\x1B[2Jy\""), std::string::npos) << "control bytes are shown, not sent";
    EXPECT_NE(outcome.err.find("symbolic link"), std::string::npos) << outcome.err;

    // A bad name given on the command line is refused too: status is 1 and nothing is written.
    // FilesIn not throwing also shows that named was created.
    const Outcome named = Lodpatch(folder, "extract game/data/a.lod ../EVIL -o named");
    EXPECT_EQ(named.status, 1);
    EXPECT_TRUE(FilesIn(folder.Root() + "named").empty());
    EXPECT_FALSE(FileExists(folder.Root() + "evil"));
}

TEST(InspectExtract, WritesTheFirstOfEntriesThatShareAName)
{
    CGameFolder folder;
    // Dup.txt and dUP.TXT are equal when A to Z is folded, so they claim one file name. The first
    // entry wins, the third is reported, and the run still ends with status 0.
    folder.WriteArchive("a.lod",
                        LodOf(LodVariant::MMVI, {StoredEntryOf("Dup.txt", "first"), StoredEntryOf("x.txt", "x"),
                                                 StoredEntryOf("dUP.TXT", "second")}));
    const Outcome outcome = Lodpatch(folder, "extract game/data/a.lod -o out");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(FilesIn(folder.Root() + "out"), (std::vector<std::string>{"Dup.txt", "x.txt"}));
    EXPECT_EQ(ReadWholeFile(folder.Root() + "out/Dup.txt"), "first");
    EXPECT_NE(outcome.err.find("entry 3 \"dUP.TXT\" not written: an earlier entry has that name"), std::string::npos)
        << outcome.err;
}

TEST(InspectExtract, FailsWithoutWritingOnAnUnknownNameOrADamagedArchive)
{
    CGameFolder folder;
    const std::string archive = LodOf(LodVariant::MMVIII, TwoEntries());
    folder.WriteArchive("a.lod", archive);
    folder.WriteArchive("cut.lod", archive.substr(0, archive.size() - 1));

    // Every unknown name is listed in one message, and out is never created, so names are checked
    // before anything is written.
    const Outcome unknown = Lodpatch(folder, "extract game/data/a.lod global.txt nope other -o out");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("no entry named \"nope\", \"other\""), std::string::npos) << unknown.err;
    EXPECT_FALSE(FileExists(folder.Root() + "out"));

    // A damaged archive also fails before out is made.
    const Outcome damaged = Lodpatch(folder, "extract game/data/cut.lod -o out");
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.err.find("is damaged"), std::string::npos) << damaged.err;
    EXPECT_FALSE(FileExists(folder.Root() + "out"));
}

TEST(InspectCommands, UsageErrorsExitWithTwo)
{
    CGameFolder folder;
    // Each malformed command line exits with 2 and prints that command's usage on stderr. The
    // cases lack the archive or the -o value, or carry an extra operand or an option the command
    // does not take.
    const struct {
        const char* args;
        const char* usage;
    } cases[] = {
        {"info", "Usage: lodpatch info PATCH"},
        {"info a.ptc b.ptc", "Usage: lodpatch info PATCH"},
        {"info a.ptc --raw", "Usage: lodpatch info PATCH"},
        {"list", "Usage: lodpatch list ARCHIVE"},
        {"list a.lod -o out", "Usage: lodpatch list ARCHIVE"},
        {"extract a.lod", "Usage: lodpatch extract ARCHIVE"},
        {"extract -o out", "Usage: lodpatch extract ARCHIVE"},
        {"extract a.lod -o", "Usage: lodpatch extract ARCHIVE"},
        {"extract a.lod -o=", "Usage: lodpatch extract ARCHIVE"},
        {"extract a.lod -o out --yaml", "Usage: lodpatch extract ARCHIVE"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Lodpatch(folder, c.args);
        EXPECT_EQ(outcome.status, 2) << c.args;
        EXPECT_NE(outcome.err.find(c.usage), std::string::npos) << c.args << "\n" << outcome.err;
    }
    // --help counts as success: status 0, with the usage line at the very start of stdout, since
    // rfind from position 0 finds only a prefix.
    for (const char* command : {"info", "list", "extract"}) {
        const Outcome help = Lodpatch(folder, std::string(command) + " --help");
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind(std::string("Usage: lodpatch ") + command, 0), 0u) << help.out;
    }
}

} // namespace

namespace {

// The game's compressed block, as games.lod and saved games keep a file:
// 91969, "mvii", the stored size (or, as some of the game's writers put it,
// the entry's whole size), the content's size, one zlib stream.
std::string CompressedBlock(const std::string& content, bool wholeSizeQuirk = false)
{
    // The block head is 16 bytes: 91969, the letters mvii, the stored size at byte 8 and the
    // content size at 12. The quirk adds those 16 to the stored size, as a whole-entry size would.
    const std::string stream = Deflate(content);
    const std::uint32_t stored = static_cast<std::uint32_t>(stream.size() + (wholeSizeQuirk ? 16 : 0));
    return BytesOfU32(91969) + "mvii" + BytesOfU32(stored) + BytesOfU32(static_cast<std::uint32_t>(content.size())) +
           stream;
}

// An archive in the layout of the game's games.lod ("GameMMVI", a folder
// "maps" described at 256) or of a saved game ("MMVII"): MMVI's directory,
// each entry a file as it is.
std::string ReadOnlyArchive(LodVariant variant, const std::vector<std::pair<std::string, std::string>>& files)
{
    // Entries keep a default header. 'L', 'O' and 'D' go at head bytes 0 to 2, and the folder
    // name's bytes go from 256 with no terminator written; MMVII gets chapter.
    CLodWriter lod(variant);
    lod.SetHeadByte(0, 'L');
    lod.SetHeadByte(1, 'O');
    lod.SetHeadByte(2, 'D');
    const std::string folder = variant == LodVariant::GameMMVI ? "maps" : "chapter";
    for (std::size_t i = 0; i < folder.size(); ++i)
        lod.SetHeadByte(256 + i, static_cast<std::uint8_t>(folder[i]));
    for (const auto& [name, bytes] : files) {
        CLodWriter::Entry entry;
        entry.name = name;
        entry.payload = bytes;
        lod.Add(entry);
    }
    return lod.Build();
}

} // namespace

// list and extract read the game's games.lod and saved games; extract writes
// each file's content (a compressed block inflated), --raw its stored bytes,
// and every entry comes back byte for byte. pack and build do not write them:
// the installer and apply refuse them, so nothing could carry a change.
TEST(InspectReadOnlyVariants, ListAndExtractReadGamesLodAndSavedGames)
{
    // 5000 repeated bytes deflate to far fewer, so the inflated and raw extractions of that block
    // plainly differ.
    const std::string map(5000, 'm');
    const std::string party = "party of four";
    struct Case {
        LodVariant variant;
        const char* archive;
        std::vector<std::pair<std::string, std::string>> files; // name, stored bytes
        std::vector<std::pair<std::string, std::string>> contents;
    };
    // games.lod mixes blocks, one with the whole-size quirk, and a plain file; the saved game
    // mixes a plain file and a block. Every one must extract to its content.
    const Case cases[] = {
        {LodVariant::GameMMVI,
         "games.lod",
         {{"out01.odm", CompressedBlock(map)}, {"out01.ddm", CompressedBlock(party, true)}, {"d01.blv", "raw"}},
         {{"out01.odm", map}, {"out01.ddm", party}, {"d01.blv", "raw"}}},
        {LodVariant::MMVII,
         "save000.mm7",
         {{"header.bin", "Czech save"}, {"party.bin", CompressedBlock(party)}},
         {{"header.bin", "Czech save"}, {"party.bin", party}}},
    };
    for (const Case& c : cases) {
        CGameFolder folder;
        const std::string bytes = ReadOnlyArchive(c.variant, c.files);
        ASSERT_TRUE(WriteWholeFile(folder.Root() + c.archive, bytes));
        const std::string name = LodVariantName(c.variant);

        const Outcome list = Lodpatch(folder, std::string("list ") + c.archive);
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_NE(list.out.find(std::string(c.archive) + ": " + name + " archive, " + std::to_string(c.files.size()) +
                                " entries"),
                  std::string::npos)
            << list.out;

        const Outcome extract = Lodpatch(folder, std::string("extract -q ") + c.archive + " -o out");
        EXPECT_EQ(extract.status, 0) << name << ": " << extract.err;
        const Outcome raw = Lodpatch(folder, std::string("extract -q --raw ") + c.archive + " -o raw");
        EXPECT_EQ(raw.status, 0) << raw.err;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            EXPECT_EQ(ReadWholeFile(folder.Root() + "out/" + c.contents[i].first), c.contents[i].second)
                << name << ": " << c.contents[i].first;
            EXPECT_EQ(ReadWholeFile(folder.Root() + "raw/" + c.files[i].first), c.files[i].second)
                << name << ": " << c.files[i].first;
        }

        std::string changed = bytes;
        // XOR with 1 flips the lowest bit of the last byte, so the two archives differ and diff
        // has a change to carry. It must still refuse because of the variant.
        changed.back() = static_cast<char>(changed.back() ^ 1);
        std::filesystem::create_directories(folder.Root() + "changed");
        ASSERT_TRUE(WriteWholeFile(folder.Root() + "changed/" + c.archive, changed));
        const Outcome diff =
            Lodpatch(folder, std::string("diff ") + c.archive + " changed/" + c.archive + " -o p.ptc");
        EXPECT_EQ(diff.status, 1);
        EXPECT_NE(diff.err.find("the original archive is a " + name +
                                " archive, which the installer does not rewrite: no patch can carry a change to it"),
                  std::string::npos)
            << diff.err;

        // pack is refused for the same variants, with a message naming the commands that do read
        // them.
        const Outcome pack = Lodpatch(folder, std::string("pack ") + c.archive + " raw/* -o new.lod");
        EXPECT_EQ(pack.status, 1);
        EXPECT_NE(pack.err.find("is a " + name + " archive, which lodpatch reads (list, extract) but does not write"),
                  std::string::npos)
            << pack.err;
    }
}

// A compressed block that claims more bytes than its entry holds is named,
// not read past its entry.
TEST(InspectReadOnlyVariants, ABlockLongerThanItsEntryIsRefused)
{
    CGameFolder folder;
    std::string block = CompressedBlock("content");
    // Bytes 8 to 11 are the block's stored size. 1000 is far more than the block holds; the error
    // must name that entry, while next.odm is still written and the run ends with status 1.
    block.replace(8, 4, BytesOfU32(1000));
    ASSERT_TRUE(WriteWholeFile(folder.Root() + "games.lod",
                               ReadOnlyArchive(LodVariant::GameMMVI, {{"bad.odm", block}, {"next.odm", "after"}})));
    const Outcome extract = Lodpatch(folder, "extract -q games.lod -o out");
    EXPECT_EQ(extract.status, 1);
    EXPECT_NE(extract.err.find("not written: its compressed block says 1000 bytes follow, but"), std::string::npos)
        << extract.err;
    EXPECT_EQ(ReadWholeFile(folder.Root() + "out/next.odm"), "after");
}
