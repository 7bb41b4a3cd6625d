/*
 * Runs the lodpatch executable inside fixture game folders and checks its extract and pack
 * commands end to end, along with the diff and apply steps that close the translation loop.
 * CompressedEntryOf and StoredEntryOf build entries in memory, LodOf turns them into MMVI or
 * MMVIII archives, and CGameFolder writes those archives to disk. Each test then runs commands and
 * reads back the files and output they leave. HeaderWords reads an archive and gives, per entry
 * name, header words 0, 1, 6 and 7 plus the payload size, in that order, so index 2 is word 6 and
 * index 4 is the payload size. Refusals must exit with status 1 and usage errors with status 2.
 */
#include "ArchiveReader.h"
#include "CommandRun.h"
#include "EntryCompression.h"
#include "Fixtures.h"
#include "GameFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// The path comes from the LODPATCH_EXE macro. Lodpatch appends the arguments after one space, and
// the tests pass relative paths whose results they then look for under the folder handed to RunIn.
const std::string kLodpatch = LODPATCH_EXE;

Outcome Lodpatch(const std::string& folder, const std::string& args)
{
    return RunIn(folder, kLodpatch + " " + args);
}

// A compressed entry: word 6 gives the content's size, word 0 repeats it.
CLodWriter::Entry CompressedEntryOf(const std::string& name, const std::string& content, int level = 9)
{
    CLodWriter::Entry entry;
    entry.name = name;
    // compressBound gives the most bytes compress2 can need for this input, so the buffer never
    // runs short. compress2 then writes the real length back into size, and the resize below keeps
    // that length.
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    entry.payload.assign(size, '\0');
    compress2(reinterpret_cast<Bytef*>(entry.payload.data()), &size, reinterpret_cast<const Bytef*>(content.data()),
              static_cast<uLong>(content.size()), level);
    entry.payload.resize(size);
    StoreU32(entry.header.data() + 0, static_cast<std::uint32_t>(content.size()));
    // Header words sit four bytes apart. Word 1 holds the stored payload's length, which here is
    // the compressed size.
    StoreU32(entry.header.data() + 4, static_cast<std::uint32_t>(size));
    StoreU32(entry.header.data() + 24, static_cast<std::uint32_t>(content.size()));
    StoreU32(entry.header.data() + 28, 0x77777777); // the entry's own
    return entry;
}

// Only word 1 (the payload length) and word 7 are written, and word 6 stays unset. The refusal
// test below makes such an entry count as compressed just by storing a size in word 6.
CLodWriter::Entry StoredEntryOf(const std::string& name, const std::string& content)
{
    CLodWriter::Entry entry;
    entry.name = name;
    entry.payload = content;
    StoreU32(entry.header.data() + 4, static_cast<std::uint32_t>(content.size()));
    StoreU32(entry.header.data() + 28, 0x77777777);
    return entry;
}

// A text long enough to take several buffers to inflate.
std::string LongText()
{
    std::string text;
    // The loop stops at the first line that brings the text to 200 KiB or more. The multiply and
    // modulo give each line a different number, and the Czech letters make the text UTF-8.
    for (int i = 0; text.size() < 200 * 1024; ++i)
        text += "Řádek " + std::to_string(i * 7919 % 100003) + " textu hry.\r\n";
    return text;
}

// Each entry's header as the archive holds it, by name.
std::map<std::string, std::vector<std::uint32_t>> HeaderWords(const std::string& path)
{
    CArchiveReader archive;
    std::string error;
    EXPECT_TRUE(archive.Open(path, error)) << error;
    std::map<std::string, std::vector<std::uint32_t>> words;
    // An entry whose name repeats an earlier one replaces it in the map.
    for (const LodEntry& entry : archive.Entries()) {
        std::uint8_t nameCopy[64];
        std::uint8_t header[kEntryHeaderBytes];
        // ReadPrefix fills both buffers from the bytes stored ahead of the payload. The 64-byte
        // name copy is never compared.
        EXPECT_TRUE(archive.ReadPrefix(entry, nameCopy, header));
        words[archive.NameOf(entry)] = {HeaderWord(header, 0), HeaderWord(header, 1), HeaderWord(header, 6),
                                        HeaderWord(header, 7), entry.payloadSize};
    }
    return words;
}

TEST(ExtractContent, InflatesCompressedEntriesAndRawKeepsThemAsStored)
{
    // Both layouts go through the same checks, and SCOPED_TRACE names the one that fails.
    for (const LodVariant variant : {LodVariant::MMVI, LodVariant::MMVIII}) {
        SCOPED_TRACE(variant == LodVariant::MMVI ? "MMVI" : "MMVIII");
        CGameFolder folder;
        const CLodWriter::Entry packed = CompressedEntryOf("long.txt", LongText());
        folder.WriteArchive("a.lod", LodOf(variant, {packed, StoredEntryOf("plain.txt", "as it is")}));

        // With no entry names given, every entry is extracted, and the long text must come out
        // whole after inflating through several buffers.
        const Outcome outcome = Lodpatch(folder.Root(), "extract game/data/a.lod -o out");
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(ReadWholeFile(folder.Root() + "out/long.txt"), LongText());
        EXPECT_EQ(ReadWholeFile(folder.Root() + "out/plain.txt"), "as it is");

        // With --raw and one entry named, only long.txt is written, and it is not inflated.
        ASSERT_EQ(Lodpatch(folder.Root(), "extract game/data/a.lod long.txt --raw -o raw").status, 0);
        const std::string raw = ReadWholeFile(folder.Root() + "raw/long.txt");
        // The raw file begins with the layout's prefixBytes, so skipping them leaves exactly the
        // compressed payload that was stored.
        EXPECT_EQ(raw.substr(LayoutOf(variant).prefixBytes), packed.payload) << "the stored bytes";
    }
}

TEST(ExtractContent, RefusesACompressedEntryThatDoesNotInflateToItsSize)
{
    CGameFolder folder;
    CLodWriter::Entry notZlib = StoredEntryOf("notzlib.txt", "plain text");
    // "plain text" is ten bytes, so word 6 matches its length and only the lack of a zlib stream
    // can cause the refusal.
    StoreU32(notZlib.header.data() + 24, 10);
    CLodWriter::Entry tooShort = CompressedEntryOf("short.txt", "four");
    // "four" inflates to four bytes, one short of the five that word 6 promises.
    StoreU32(tooShort.header.data() + 24, 5);
    CLodWriter::Entry trailing = CompressedEntryOf("trailing.txt", "text");
    // The stream itself is whole, but four more bytes follow it.
    trailing.payload += "junk";
    CLodWriter::Entry cut = CompressedEntryOf("cut.txt", LongText());
    // Half of the long text's stream breaks off partway through the data.
    cut.payload.resize(cut.payload.size() / 2);
    folder.WriteArchive("a.lod", LodOf(LodVariant::MMVIII,
                                       {notZlib, tooShort, trailing, cut, StoredEntryOf("good.txt", "good")}));

    const Outcome outcome = Lodpatch(folder.Root(), "extract game/data/a.lod -o out");
    // Status 1 reports the refusals, yet good.txt is still written. Each damaged entry gets the
    // same message and leaves no file behind.
    EXPECT_EQ(outcome.status, 1);
    for (const char* name : {"notzlib.txt", "short.txt", "trailing.txt", "cut.txt"}) {
        EXPECT_FALSE(FileExists(folder.Root() + "out/" + name)) << name << ": no half content is left";
        EXPECT_NE(outcome.err.find(std::string(name) + "\" not written: its payload is no zlib stream"),
                  std::string::npos)
            << outcome.err;
    }
    EXPECT_EQ(ReadWholeFile(folder.Root() + "out/good.txt"), "good");
}

// The demo game: extract every entry, pack the files back unchanged.
TEST(Pack, UnchangedFilesGiveTheSameArchive)
{
    CGameFolder folder;
    // MAKE_DEMO_EXE writes a demo tree into demo/ under the fixture root, with the archives under
    // game/Data.
    ASSERT_EQ(RunIn(folder.Root(), std::string(MAKE_DEMO_EXE) + " demo").status, 0);
    const std::string root = folder.Root() + "demo/";
    std::filesystem::create_directories(root + "packed");
    // The counts are how many entries each archive holds, and the summary must report all of them
    // as unchanged.
    const std::pair<const char*, int> archives[] = {{"events.lod", 4}, {"icons.lod", 7}, {"sprites.lod", 1}};
    for (const auto& [archive, count] : archives) {
        SCOPED_TRACE(archive);
        const std::string original = "game/Data/" + std::string(archive);
        // Each archive is extracted into a folder named after it, then packed back into packed/
        // from every file in that folder.
        ASSERT_EQ(Lodpatch(root, "extract " + original + " -o " + archive + ".d").status, 0);
        const Outcome packed = Lodpatch(root, "pack " + original + " " + archive + ".d/* -o packed/" + archive);
        EXPECT_EQ(packed.status, 0) << packed.err;
        EXPECT_EQ(packed.out, "packed/" + std::string(archive) + ": 0 entries replaced, " + std::to_string(count) +
                                  " unchanged\n");
        EXPECT_EQ(Lodpatch(root, "list packed/" + std::string(archive)).status, 0);
        // Byte equality shows that pack rewrites nothing when no content changed, and list
        // accepting the result shows it still reads as an archive.
        EXPECT_EQ(ReadWholeFile(root + "packed/" + archive), ReadWholeFile(root + original));
    }
    // diff compares the game's Data folder with packed, archive by archive, and must call each one
    // identical.
    const Outcome diff = Lodpatch(root, "diff game/Data packed -o empty.ptc");
    EXPECT_NE(diff.out.find("events.lod: identical"), std::string::npos) << diff.out << diff.err;
    EXPECT_NE(diff.out.find("icons.lod: identical"), std::string::npos) << diff.out;
}

// The translator's loop: edit, pack, diff, and the patch applied to the
// original game gives the packed archives byte for byte.
TEST(Pack, EditedFilesGoBackAsTheGameKeepsThemAndTheLoopCloses)
{
    CGameFolder folder;
    ASSERT_EQ(RunIn(folder.Root(), std::string(MAKE_DEMO_EXE) + " demo").status, 0);
    const std::string root = folder.Root() + "demo/";
    ASSERT_EQ(Lodpatch(root, "extract game/Data/events.lod -o texts").status, 0);
    ASSERT_EQ(Lodpatch(root, "extract game/Data/icons.lod -o icons").status, 0);
    ASSERT_TRUE(WriteWholeFile(root + "texts/quests.txt", LongText()));   // compressed (MMVI)
    ASSERT_TRUE(WriteWholeFile(root + "texts/global.txt", "Ahoj!"));      // stored
    ASSERT_TRUE(WriteWholeFile(root + "icons/autonote.txt", "Fontány.")); // compressed (MMVIII)
    ASSERT_TRUE(WriteWholeFile(root + "texts/scroll.txt", ""));           // compressed, emptied: stored
    // The original headers are kept so the repacked ones can be compared with them word by word.
    const auto before = HeaderWords(root + "game/Data/events.lod");

    std::filesystem::create_directories(root + "translated");
    // npcnews.txt goes in unedited, which makes it the one unchanged entry. The other three count
    // as replaced.
    const Outcome events = Lodpatch(root,
                                    "pack game/Data/events.lod texts/quests.txt texts/global.txt "
                                    "texts/scroll.txt texts/npcnews.txt -o translated/events.lod");
    EXPECT_EQ(events.status, 0) << events.err;
    EXPECT_EQ(events.out, "translated/events.lod: 3 entries replaced, 1 unchanged\n");
    ASSERT_EQ(Lodpatch(root, "pack game/Data/icons.lod icons/autonote.txt -o translated/icons.lod").status, 0);

    // Extracting the packed archive must give back each edited text, including the emptied one as
    // an empty file.
    ASSERT_EQ(Lodpatch(root, "extract translated/events.lod -o back").status, 0);
    EXPECT_EQ(ReadWholeFile(root + "back/quests.txt"), LongText());
    EXPECT_EQ(ReadWholeFile(root + "back/global.txt"), "Ahoj!");
    EXPECT_EQ(ReadWholeFile(root + "back/scroll.txt"), "");
    EXPECT_EQ(ReadWholeFile(root + "back/npcnews.txt"), ReadWholeFile(root + "texts/npcnews.txt"));

    // Words 0, 1, 6, 7 and the payload size: the sizes follow the content,
    // word 0 only where it repeated word 6, the rest is the entry's own.
    const auto after = HeaderWords(root + "translated/events.lod");
    // Index 2 is word 6, the inflated size. Index 4 is the payload size, which word 1 must equal.
    const std::vector<std::uint32_t>& quests = after.at("quests.txt");
    EXPECT_EQ(quests[2], LongText().size());
    EXPECT_EQ(quests[0], quests[2]);
    EXPECT_EQ(quests[1], quests[4]);
    EXPECT_LT(quests[4], LongText().size() / 2) << "compressed";
    // Word 7 is carried over from the original header.
    EXPECT_EQ(quests[3], before.at("quests.txt")[3]);
    // "Ahoj!" is five bytes. As a stored entry it keeps word 0, gets zero in word 6, and gets five
    // in both word 1 and the payload size.
    EXPECT_EQ(after.at("global.txt"),
              (std::vector<std::uint32_t>{before.at("global.txt")[0], 5, 0, before.at("global.txt")[3], 5}));
    // Once emptied, the entry is written stored: words 0, 1 and 6 and the size drop to zero, and
    // only word 7 survives.
    EXPECT_EQ(after.at("scroll.txt"), (std::vector<std::uint32_t>{0, 0, 0, before.at("scroll.txt")[3], 0}));

    const Outcome diff = Lodpatch(root, "diff game/Data translated -o new.ptc");
    ASSERT_EQ(diff.status, 0) << diff.err;
    // apply rewrites the archives inside game. The comparisons after it show that the patch turns
    // the original files into the packed ones.
    ASSERT_EQ(Lodpatch(root, "apply --game-dir game --patch new.ptc").status, 0);
    EXPECT_EQ(ReadWholeFile(root + "game/Data/events.lod"), ReadWholeFile(root + "translated/events.lod"));
    EXPECT_EQ(ReadWholeFile(root + "game/Data/icons.lod"), ReadWholeFile(root + "translated/icons.lod"));
}

// Czech entry names are Windows-1250 bytes: extract names their files in
// UTF-8, as list shows them, and pack takes those files back. A name with a
// byte Windows-1250 leaves undefined keeps its bytes.
TEST(ExtractPack, CzechEntryNamesAreUtf8FileNames)
{
    CGameFolder folder;
    // The literal is split after \xF8 because a hex escape would otherwise also swallow the
    // following e.
    folder.WriteArchive("a.lod", LodOf(LodVariant::MMVI, {StoredEntryOf("p\xF8"
                                                                        "ehled.txt",
                                                                        "alpha"),
                                                          StoredEntryOf("x\x81.txt", "beta")}));
    const std::string root = folder.Root();
    ASSERT_EQ(Lodpatch(root, "extract game/data/a.lod -o out -q").status, 0);
    // The Windows-1250 entry name comes out as the UTF-8 file name přehled.txt.
    EXPECT_EQ(ReadWholeFile(root + u8"out/přehled.txt"), "alpha");
    // 0x81 has no Windows-1250 character, so that byte goes into the file name unchanged.
    EXPECT_EQ(ReadWholeFile(root + "out/x\x81.txt"), "beta");
    EXPECT_NE(Lodpatch(root, "list game/data/a.lod").out.find(u8" přehled.txt\n"), std::string::npos);

    ASSERT_TRUE(WriteWholeFile(root + u8"out/přehled.txt", "ALPHA"));
    const Outcome packed = Lodpatch(root, "pack game/data/a.lod out/* -o new.lod --json");
    EXPECT_EQ(packed.status, 0) << packed.err;
    EXPECT_NE(packed.out.find("\"replacedCount\": 1"), std::string::npos) << packed.out;
    // extract also accepts the UTF-8 spelling of the entry name.
    ASSERT_EQ(Lodpatch(root, u8"extract new.lod přehled.txt -o again -q").status, 0);
    EXPECT_EQ(ReadWholeFile(root + u8"again/přehled.txt"), "ALPHA");
}

TEST(Pack, RefusesAndWritesNothing)
{
    CGameFolder folder;
    // a.lod has one compressed and one stored entry. bad.lod holds a single entry whose header
    // says compressed but whose payload is not zlib.
    folder.WriteArchive("a.lod", LodOf(LodVariant::MMVI,
                                       {CompressedEntryOf("a.txt", "alpha"), StoredEntryOf("b.txt", "beta")}));
    CLodWriter::Entry damaged = CompressedEntryOf("a.txt", "alpha");
    damaged.payload = "not zlib";
    folder.WriteArchive("bad.lod", LodOf(LodVariant::MMVI, {damaged}));
    std::filesystem::create_directories(folder.Root() + "x");
    std::filesystem::create_directories(folder.Root() + "y");
    // y/A.TXT differs from x/a.txt only in case, and the duplicate case expects pack to treat both
    // as naming the same entry.
    for (const char* file : {"x/a.txt", "y/A.TXT", "x/c.txt"})
        ASSERT_TRUE(WriteWholeFile(folder.Root() + file, "new"));
    ASSERT_TRUE(WriteWholeFile(folder.Root() + "y/a.txt", "alpha")); // as long as the damaged entry says

    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"game/data/a.lod x/c.txt -o new.lod", "no entry named \"c.txt\""},
        {"game/data/a.lod x/a.txt y/A.TXT -o new.lod", "both name the entry \"a.txt\""},
        {"game/data/a.lod x/missing.txt -o new.lod", "no such file \"x/missing.txt\""},
        {"game/data/bad.lod y/a.txt -o new.lod", "no zlib stream of the 5 bytes its header gives"},
        {"game/data/missing.lod x/a.txt -o new.lod", "cannot open"},
    };
    // This snapshot of the source archive shows that none of the refused runs alters it.
    const std::string archive = folder.ReadArchive("a.lod");
    for (const auto& c : cases) {
        const Outcome outcome = Lodpatch(folder.Root(), std::string("pack ") + c.args);
        EXPECT_EQ(outcome.status, 1) << c.args;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << c.args << "\n" << outcome.err;
        // After a refusal, neither the output nor a .part file beside it may exist.
        EXPECT_FALSE(FileExists(folder.Root() + "new.lod")) << c.args;
        EXPECT_FALSE(FileExists(folder.Root() + "new.lod.part")) << c.args;
    }
    EXPECT_EQ(folder.ReadArchive("a.lod"), archive);

    // Each of these lacks an argument, places -o before the archive, gives -o no value, or names
    // the archive itself as the output. All must exit 2 and print the usage text.
    for (const char* args : {"pack", "pack a.lod", "pack a.lod x/a.txt", "pack a.lod x/a.txt -o", "pack -o n a.lod",
                             "pack game/data/a.lod x/a.txt -o game/data/a.lod"}) {
        const Outcome outcome = Lodpatch(folder.Root(), args);
        EXPECT_EQ(outcome.status, 2) << args;
        EXPECT_NE(outcome.err.find("Usage: lodpatch pack ARCHIVE"), std::string::npos) << args;
    }
    EXPECT_EQ(folder.ReadArchive("a.lod"), archive) << "-o naming the archive itself leaves it alone";
}

} // namespace
