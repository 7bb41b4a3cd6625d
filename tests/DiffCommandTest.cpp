/*
 * Tests `lodpatch diff` end to end by running the built program in a scratch game folder. Archives
 * are paired between the game's data folder and a translated folder, and the patch is read back
 * into per-section entry names and kinds. Applying that patch must reproduce each translated
 * archive byte for byte. The parameterised tests run once per archive variant, using helpers that
 * change one header word or payload of an entry or build unpacked archives. Further tests cover
 * refusals that leave no patch, usage errors, and a patch written aside so that a failed write or
 * a planted link never touches existing files.
 */
#include "CommandRun.h"
#include "Fixtures.h"
#include "GameFolder.h"
#include "PatchFile.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Path of the program under test, given by the build; every test runs it through the shell with
// RunIn.
const std::string kLodpatch = LODPATCH_EXE;
using Entries = std::vector<CLodWriter::Entry>;
// Per archive of a patch: its entries' names and kinds.
using PatchShape = std::map<std::string, std::vector<std::pair<std::string, int>>>;

// Copy of `entry` with 32-bit header word `index`, at byte offset 4*index, set to `value`; index
// 6, for example, writes header bytes 24 to 27.
CLodWriter::Entry WithWord(CLodWriter::Entry entry, int index, std::uint32_t value)
{
    StoreU32(entry.header.data() + 4 * index, value);
    return entry;
}

CLodWriter::Entry WithPayload(CLodWriter::Entry entry, const std::string& payload)
{
    entry.payload = payload;
    return entry;
}

std::uint32_t WordOf(const CLodWriter::Entry& entry, int index)
{
    return LoadU32(entry.header.data() + 4 * index);
}

// Builds an archive with a set head word 3, head bytes 0 and 271, a gap, and payloads laid out in
// `order` rather than as LodOf lays them; the refusals show that diff calls such an archive not
// packed.
std::string UnpackedLodOf(LodVariant variant, const Entries& entries, std::vector<std::size_t> order)
{
    CLodWriter lod(variant);
    lod.SetHeadWord3(0x33333333);
    lod.SetHeadByte(0, 'L');
    lod.SetHeadByte(271, 0x71);
    for (const CLodWriter::Entry& entry : entries)
        lod.Add(entry);
    lod.SetDataOrder(std::move(order));
    lod.SetGap(7);
    return lod.Build();
}

// Reads a patch back with the program's own readers: magic, section count, then each section from
// kFirstSectionOffset onward, following nextSectionOffset. A failed read yields a one-key map
// naming the failure, which never equals an expected shape, so the test fails readably.
PatchShape ShapeOf(const std::string& patchPath)
{
    PatchShape shape;
    CFileStream patch;
    std::uint32_t count = 0;
    if (!patch.Open(patchPath, "rb") || !CheckPatchMagic(patch) || !ReadSectionCount(patch, count))
        return {{"(unreadable patch)", {}}};
    std::uint64_t position = kFirstSectionOffset;
    for (std::uint32_t i = 0; i < count; ++i) {
        PatchSection section;
        if (!ReadSectionName(patch, position, section.archiveName) || !ReadSectionEntries(patch, section))
            return {{"(unreadable section)", {}}};
        // operator[] creates the section even when it has no entries, so an empty section still
        // shows up, as repack.lod's must.
        auto& entries = shape[section.archiveName];
        for (const PatchEntry& entry : section.entries)
            entries.emplace_back(entry.name, entry.kind);
        position = section.nextSectionOffset;
    }
    return shape;
}

// ORIGINAL is the game's data folder; TRANSLATED a folder beside the game.
class DiffCommandTest : public testing::TestWithParam<LodVariant> {
protected:
    // m_game is constructed before this body runs, so translated/ is made under its root.
    DiffCommandTest() { ::mkdir(TranslatedDir().c_str(), 0755); }

    LodVariant Variant() const { return GetParam(); }
    std::string TranslatedDir() const { return m_game.Root() + "translated/"; }
    std::string PatchPath() const { return m_game.Root() + "out.ptc"; }

    // Puts the pair under one name in both folders, the name by which a folder diff pairs them.
    void WritePair(const std::string& name, const std::string& original, const std::string& translated) const
    {
        m_game.WriteArchive(name, original);
        ASSERT_TRUE(WriteWholeFile(TranslatedDir() + name, translated));
    }
    Outcome Diff(const std::string& args) const { return RunIn(m_game.Root(), kLodpatch + " diff " + args); }
    // Paths are relative to the root, where RunIn runs the command.
    Outcome DiffFolders() const { return Diff("game/data translated -o out.ptc"); }
    Outcome ApplyPatch() const { return RunIn(m_game.Root(), kLodpatch + " apply --game-dir game --patch out.ptc"); }

    CGameFolder m_game;
};

TEST_P(DiffCommandTest, ApplyingTheDiffGivesTheTranslationByteForByte)
{
    const Entries base = {LodEntryOf("a", "alpha", 1), LodEntryOf("b", "bravo", 2),
                          LodEntryOf("příběh.txt", "charlie", 3), LodEntryOf("d", "delta", 4)};
    struct Translation {
        std::string archive;
        std::string original;
        Entries translated;
        std::vector<std::pair<std::string, int>> patchEntries; // none: no section
    };
    // payloads: b grows, c shrinks, d empties, a stays, so three kind-0 entries. words: header
    // words 1 and 6 change, kind 0. kind1: b gets words 0 and 6 set equal and d gets word 0 set to
    // its word 6, and both are expected as kind 1. same: no section. gaps: unpacked original, only
    // b changed. dups: two names equal ignoring case both become one replacement, so one entry
    // named dup.
    const Translation translations[] = {
        {"payloads.lod",
         LodOf(Variant(), base),
         {base[0], WithPayload(base[1], "BRAVO, now much longer than it was"), WithPayload(base[2], "c"),
          WithPayload(base[3], "")},
         {{"b", 0}, {"příběh.txt", 0}, {"d", 0}}},
        {"words.lod",
         LodOf(Variant(), base),
         {WithWord(base[0], 1, 0x11111111), base[1], base[2], WithWord(base[3], 6, 0x66666666)},
         {{"a", 0}, {"d", 0}}},
        {"kind1.lod",
         LodOf(Variant(), base),
         {base[0], WithWord(WithWord(base[1], 6, 0x12345678), 0, 0x12345678), base[2],
          WithWord(base[3], 0, WordOf(base[3], 6))},
         {{"b", 1}, {"d", 1}}},
        {"same.lod", LodOf(Variant(), base), base, {}},
        {"gaps.lod",
         UnpackedLodOf(Variant(), base, {2, 0, 3, 1}),
         {base[0], WithPayload(base[1], "new bravo"), base[2], base[3]},
         {{"b", 0}}},
        {"repack.lod", UnpackedLodOf(Variant(), base, {3, 2, 1, 0}), base, {}},
        {"dups.lod",
         LodOf(Variant(), {base[0], LodEntryOf("dup", "one", 5), LodEntryOf("DUP", "two", 6)}),
         {base[0], WithWord(WithWord(LodEntryOf("dup", "same", 5), 1, 1), 6, 6),
          WithWord(WithWord(LodEntryOf("DUP", "same", 6), 1, 1), 6, 6)},
         {{"dup", 0}}},
    };
    PatchShape expected;
    for (const Translation& t : translations) {
        WritePair(t.archive, t.original, LodOf(Variant(), t.translated));
        // repack.lod is the one pair expected with an empty section: its entries match, but its
        // original is laid out unpacked and apply must still give the translated bytes.
        if (!t.patchEntries.empty() || t.archive == "repack.lod")
            expected[t.archive] = t.patchEntries;
    }
    // Paired ignoring case; the patch names the translated spelling.
    m_game.WriteArchive("EVENTS.LOD", LodOf(Variant(), base));
    // The translated spelling is lowercase and only d's payload differs, so the section is named
    // events.lod and carries one entry.
    ASSERT_TRUE(WriteWholeFile(TranslatedDir() + "events.lod",
                               LodOf(Variant(), {base[0], base[1], base[2], WithPayload(base[3], "D")})));
    expected["events.lod"] = {{"d", 0}};
    ASSERT_TRUE(WriteWholeFile(TranslatedDir() + "only-here.lod", LodOf(Variant(), base)));

    const Outcome diff = DiffFolders();
    ASSERT_EQ(diff.status, 0) << diff.err;
    // 8 archives are the seven pairs plus EVENTS.LOD; only-here.lod has no partner. Sections are
    // the six pairs with entries plus repack.lod's empty one, 7 in all, and entries are
    // 3+2+2+1+1+1, 10 in all.
    EXPECT_NE(diff.out.find("Compared 8 archive(s): 7 section(s), 10 entries"), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("only in TRANSLATED: only-here.lod"), std::string::npos) << diff.out;
    // a is unchanged, so 3 of payloads.lod's 4 entries go into the patch.
    EXPECT_NE(diff.out.find("payloads.lod: 3 of 4 entries"), std::string::npos) << diff.out;
    EXPECT_EQ(ShapeOf(PatchPath()), expected);

    const Outcome apply = ApplyPatch();
    ASSERT_EQ(apply.status, 0) << apply.err;
    // This includes same.lod and repack.lod, which must both end byte-equal to their LodOf-built
    // translations.
    for (const Translation& t : translations)
        EXPECT_EQ(m_game.ReadArchive(t.archive), ReadWholeFile(TranslatedDir() + t.archive)) << t.archive;
    EXPECT_EQ(m_game.ReadArchive("EVENTS.LOD"), ReadWholeFile(TranslatedDir() + "events.lod"));
    // A file only in translated/ is reported but never copied into the game.
    EXPECT_FALSE(FileExists(m_game.DataDir() + "only-here.lod"));
}

TEST_P(DiffCommandTest, TwoArchivesGiveASectionNamedAfterTheTranslatedOne)
{
    const Entries base = {LodEntryOf("a", "alpha", 1), LodEntryOf("b", "bravo", 2)};
    m_game.WriteArchive("icons.lod", LodOf(Variant(), base));
    const std::string translated = LodOf(Variant(), {base[0], WithPayload(base[1], "BRAVO")});
    ASSERT_TRUE(WriteWholeFile(TranslatedDir() + "ICONS.lod", translated));

    const Outcome diff = Diff("game/data/icons.lod translated/ICONS.lod -o out.ptc");
    ASSERT_EQ(diff.status, 0) << diff.err;
    EXPECT_EQ(ShapeOf(PatchPath()), (PatchShape{{"ICONS.lod", {{"b", 0}}}}));
    ASSERT_EQ(ApplyPatch().status, 0);
    EXPECT_EQ(m_game.ReadArchive("icons.lod"), translated);
}

TEST_P(DiffCommandTest, RefusesWhatAPatchCannotCarryAndWritesNothing)
{
    const Entries base = {LodEntryOf("a", "alpha", 1), LodEntryOf("b", "bravo", 2), LodEntryOf("c", "charlie", 3)};
    // The variant this run is not using, for the case where only the variants differ.
    const LodVariant other = Variant() == LodVariant::MMVI ? LodVariant::MMVIII : LodVariant::MMVI;
    // The same entry with only its name copy changed to "B" while its name stays "b".
    CLodWriter::Entry renamedCopy = base[1];
    renamedCopy.nameCopy = "B";
    struct Refusal {
        const char* what;
        std::string original;
        std::string translated;
        const char* says; // UTF-8
    };
    // Each case changes one thing a patch cannot carry; `says` is a piece of text the error output
    // must contain.
    const Refusal refusals[] = {
        {"added entry", LodOf(Variant(), base), LodOf(Variant(), {base[0], base[1], base[2], LodEntryOf("new", "")}),
         "x.lod: entry \"new\" added"},
        {"removed entry", LodOf(Variant(), base), LodOf(Variant(), {base[0], base[2]}), "entry \"b\" removed"},
        {"renamed entry", LodOf(Variant(), base),
         LodOf(Variant(), {base[0], LodEntryOf("příběh", "bravo", 2), base[2]}),
         u8"entry 2 \"b\" renamed to \"příběh\""},
        {"moved entries", LodOf(Variant(), base), LodOf(Variant(), {base[0], base[2], base[1]}),
         "entry 2 \"c\" moved: the original has it at 3"},
        {"header word 3", LodOf(Variant(), base), LodOf(Variant(), {base[0], WithWord(base[1], 3, 7), base[2]}),
         "entry 2 \"b\": header word 3 changed"},
        {"word 0 not word 6", LodOf(Variant(), base), LodOf(Variant(), {WithWord(base[0], 0, 7), base[1], base[2]}),
         "entry 1 \"a\": header word 0 changed"},
        {"name copy", LodOf(Variant(), base), LodOf(Variant(), {base[0], renamedCopy, base[2]}),
         "entry 2 \"b\": the name copy"},
        {"record word 3", LodOf(Variant(), base),
         LodOf(Variant(),
               [&] {
                   Entries e = base;
                   // Only the third entry's directory-record word 3 differs.
                   e[2].word3 = 9;
                   return e;
               }()),
         "entry 3 \"c\": word 3 of its directory record changed"},
        {"head byte", LodOf(Variant(), base),
         [&] {
             std::string t = LodOf(Variant(), base);
             // One head byte is altered, and the message must report 100 as the first changed
             // offset.
             t[100] = 1;
             return t;
         }(),
         "the 272 head bytes changed, first at byte 100"},
        {"head word 3", LodOf(Variant(), base), LodOf(Variant(), base, 0x44444444), "head word 3 changed"},
        {"unpacked translated", LodOf(Variant(), base),
         UnpackedLodOf(Variant(), {base[0], WithPayload(base[1], "new"), base[2]}, {0, 1, 2}),
         "the translated archive is not packed"},
        {"variants", LodOf(Variant(), base), LodOf(other, base), "the variants differ"},
        {"one name, two replacements", LodOf(Variant(), {LodEntryOf("dup", "1", 1), LodEntryOf("Dup", "2", 2)}),
         LodOf(Variant(), {LodEntryOf("dup", "one", 1), LodEntryOf("Dup", "two", 2)}),
         "entry 2 \"Dup\": it shares its name with entry 1"},
    };
    // A good archive beside the refused one must not get a patch written either.
    WritePair("good.lod", LodOf(Variant(), base), LodOf(Variant(), {WithPayload(base[0], "A"), base[1], base[2]}));
    // good.lod stays beside each refused x.lod, so any refusal must block the whole patch: exit 1,
    // the reason, "nothing was written", and no out.ptc.
    for (const Refusal& refusal : refusals) {
        WritePair("x.lod", refusal.original, refusal.translated);
        const Outcome diff = DiffFolders();
        EXPECT_EQ(diff.status, 1) << refusal.what;
        EXPECT_NE(diff.err.find(refusal.says), std::string::npos) << refusal.what << "\n" << diff.err;
        EXPECT_NE(diff.err.find("nothing was written"), std::string::npos) << refusal.what;
        EXPECT_FALSE(FileExists(PatchPath())) << refusal.what;
    }
}

// The name generator gives each instantiation a readable suffix, MMVI or MMVIII.
INSTANTIATE_TEST_SUITE_P(BothVariants, DiffCommandTest, testing::Values(LodVariant::MMVI, LodVariant::MMVIII),
                         [](const testing::TestParamInfo<LodVariant>& info) {
                             return info.param == LodVariant::MMVI ? "MMVI" : "MMVIII";
                         });

TEST(DiffCommand, UsageErrorsExitWithTwoAndMissingInputsWithOne)
{
    CGameFolder folder;
    const char* const usage[] = {"diff", "diff game/data", "diff game/data game/data", "diff game/data game/data -o",
                                 "diff game/data RO7ZO.PTC -o out.ptc"};
    folder.WritePatch("");
    for (const char* args : usage) {
        const Outcome outcome = RunIn(folder.Root(), kLodpatch + " " + args);
        EXPECT_EQ(outcome.status, 2) << args;
        EXPECT_NE(outcome.err.find("Usage: lodpatch diff"), std::string::npos) << args;
    }
    const Outcome missing = RunIn(folder.Root(), kLodpatch + " diff game/data nowhere -o out.ptc");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "lodpatch: \"nowhere\" does not exist\n");
    EXPECT_FALSE(FileExists(folder.Root() + "out.ptc"));
}

// The patch is written aside and renamed: a write that fails (a file size
// limit stands in for a full disk; it binds root too) keeps the patch that was
// there, and links planted at either name are replaced, not written through.
TEST(DiffCommand, WritesThePatchAsideAndNeverThroughALink)
{
    CGameFolder folder;
    const std::string root = folder.Root();
    ::mkdir((root + "translated").c_str(), 0755);
    folder.WriteArchive("a.lod", LodOf(LodVariant::MMVI, {LodEntryOf("x", std::string(8192, 'o'))}));
    ASSERT_TRUE(WriteWholeFile(root + "translated/a.lod",
                               LodOf(LodVariant::MMVI, {LodEntryOf("x", std::string(8192, 't'))})));
    const std::string diff = kLodpatch + " diff game/data translated -o out.ptc";
    ASSERT_TRUE(WriteWholeFile(root + "out.ptc", "the old patch"));

    // trap '' XFSZ leaves SIGXFSZ ignored through exec, so going past the limit fails the write
    // with "File too large" instead of killing the program; ulimit -f 4 caps files at a few
    // kilobytes, below the 8192-byte payload.
    const Outcome full = RunIn(root, "trap '' XFSZ && ulimit -f 4 && " + diff);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "lodpatch: cannot write \"out.ptc\": File too large; nothing was written\n");
    // The failed write touched only the file written aside, and that file is removed, so the old
    // patch survives unchanged.
    EXPECT_EQ(ReadWholeFile(root + "out.ptc"), "the old patch");
    EXPECT_FALSE(FileExists(root + "out.ptc.partial"));

    fs::remove(root + "out.ptc");
    ASSERT_TRUE(WriteWholeFile(root + "target", "target"));
    ASSERT_TRUE(WriteWholeFile(root + "linked", "linked"));
    // A symlink at the final name and a hard link at the .partial name: writing through either one
    // would change target or linked.
    fs::create_symlink(root + "target", root + "out.ptc");
    fs::create_hard_link(root + "linked", root + "out.ptc.partial");
    const Outcome written = RunIn(root, diff);
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(ReadWholeFile(root + "target"), "target");
    EXPECT_EQ(ReadWholeFile(root + "linked"), "linked");
    // out.ptc is now a regular file holding the new patch, which is larger than the 8192-byte
    // payload it carries.
    EXPECT_FALSE(fs::is_symlink(root + "out.ptc"));
    EXPECT_GT(ReadWholeFile(root + "out.ptc").size(), 8192u);
    EXPECT_FALSE(FileExists(root + "out.ptc.partial"));
}

} // namespace
