/*
 * Runs the patch step of the PatchRun fixture over LOD archives built with LodOf or CLodWriter,
 * then compares the rewritten archive byte for byte with what LodOf builds from the expected
 * entries. Each test follows one order: write the archive into the game's data folder, write a
 * patch with CPatchWriter, call Apply, then check the archive bytes, the logged progress and what
 * is left in the data folder. The parameterised suite repeats every case for both archive variants
 * and both copy modes. The ApplyPatchStep tests cover an empty patch, letter-case lookup of
 * folders and archives on POSIX, and a dry run through CPatchStep directly.
 */
#include "Fixtures.h"
#include "PatchRun.h"
#include "PatchStep.h"

#include <tuple>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using Entries = std::vector<CLodWriter::Entry>;

// Each case in both variants, and with the kept bytes copied both in the
// kernel (where the system offers it) and through the rewriter's buffer.
class ApplyPatchTest : public PatchRun, public testing::WithParamInterface<std::tuple<LodVariant, bool>> {
protected:
    // The copy mode is set through a static call, so it outlives the test; TearDown puts kernel
    // copying back so the buffered cases do not leak into later tests.
    void SetUp() override { CFileStream::UseKernelCopy(std::get<1>(GetParam())); }
    void TearDown() override { CFileStream::UseKernelCopy(true); }
    LodVariant Variant() const { return std::get<0>(GetParam()); }
};

// Mid-archive replacement grows entry b, so c's data must shift. The log gives "range" as the
// directory's entry count and one "pos" per entry. The data folder holding only x.lod shows that
// no temporary file is left.
TEST_P(ApplyPatchTest, ReplacesTheNamedEntriesAndCopiesTheOthers)
{
    const Entries source = {LodEntryOf("a.txt", "alpha", 1), LodEntryOf("b.txt", "bravo", 2),
                            LodEntryOf("c.txt", "charlie", 3)};
    m_game.WriteArchive("x.lod", LodOf(Variant(), source));
    const CPatchWriter::Entry b = PatchEntryOf("b.txt", "BRAVO, longer than before");
    CPatchWriter patch;
    patch.AddSection("x.lod");
    patch.Add(b);
    m_game.WritePatch(patch.Build());

    ASSERT_TRUE(Apply());
    EXPECT_EQ(m_game.ReadArchive("x.lod"), LodOf(Variant(), {source[0], ReplacedBy(source[1], b), source[2]}));
    EXPECT_EQ(m_log,
              (std::vector<std::string>{"state 1 Running", "pump", "status Upravuje se soubor \"x.lod\"...",
                                        "range 3", "pos 0", "pos 1", "pos 2", "state 1 Done", "status ", "pos 0"}));
    EXPECT_EQ(m_game.DataFiles(), std::vector<std::string>{"x.lod"});
}

// Kinds 0, 1, 2 and 255 are each replaced once, k255 with an empty payload; ReplacedBy carries the
// per-kind header rule, so the expected bytes come from it and not from this test.
TEST_P(ApplyPatchTest, OnlyKindOneAlsoSetsHeaderWordZero)
{
    const Entries source = {LodEntryOf("k0", "0", 1), LodEntryOf("k1", "1", 2), LodEntryOf("k2", "2", 3),
                            LodEntryOf("k255", "3", 4)};
    m_game.WriteArchive("x.lod", LodOf(Variant(), source));
    const CPatchWriter::Entry replacements[] = {PatchEntryOf("k0", "new 0", 0), PatchEntryOf("k1", "new 1", 1),
                                                PatchEntryOf("k2", "new 2", 2), PatchEntryOf("k255", "", 255)};
    CPatchWriter patch;
    patch.AddSection("x.lod");
    Entries expected;
    for (std::size_t i = 0; i < 4; ++i) {
        patch.Add(replacements[i]);
        expected.push_back(ReplacedBy(source[i], replacements[i]));
    }
    m_game.WritePatch(patch.Build());

    ASSERT_TRUE(Apply());
    EXPECT_EQ(m_game.ReadArchive("x.lod"), LodOf(Variant(), expected));
}

TEST_P(ApplyPatchTest, AnUnpackedSourceComesOutPackedInDirectoryOrder)
{
    const Entries source = {LodEntryOf("a", "1111", 1), LodEntryOf("b", "22", 2), LodEntryOf("c", "333333", 3)};
    CLodWriter unpacked(Variant());
    // The expected bytes are plain LodOf output, so after applying, neither these head values, the
    // shuffled data order nor the 7-byte gap are expected to show.
    unpacked.SetHeadWord3(0x33333333);
    unpacked.SetHeadByte(0, 'L');
    unpacked.SetHeadByte(271, 0x71);
    for (const CLodWriter::Entry& entry : source)
        unpacked.Add(entry);
    unpacked.SetDataOrder({2, 0, 1});
    unpacked.SetGap(7);
    m_game.WriteArchive("x.lod", unpacked.Build());
    CPatchWriter patch;
    patch.AddSection("x.lod"); // no entries: every entry is copied
    m_game.WritePatch(patch.Build());

    ASSERT_TRUE(Apply());
    EXPECT_EQ(m_game.ReadArchive("x.lod"), LodOf(Variant(), source));
}

TEST_P(ApplyPatchTest, APackedArchiveWithNoReplacementsComesOutUnchanged)
{
    // Entry b has an empty payload, and the only patch entry names nothing in the archive, so the
    // rewrite must reproduce the packed bytes exactly.
    const std::string packed = LodOf(Variant(), {LodEntryOf("a", "1", 1), LodEntryOf("b", "", 2)});
    m_game.WriteArchive("x.lod", packed);
    CPatchWriter patch;
    patch.AddSection("x.lod");
    patch.Add(PatchEntryOf("not-there", "ignored"));
    m_game.WritePatch(patch.Build());

    ASSERT_TRUE(Apply());
    EXPECT_EQ(m_game.ReadArchive("x.lod"), packed);
}

TEST_P(ApplyPatchTest, AnArchiveWithNoEntriesKeepsItsHead)
{
    m_game.WriteArchive("x.lod", LodOf(Variant(), {}));
    CPatchWriter patch;
    patch.AddSection("x.lod");
    patch.Add(PatchEntryOf("a", "1"));
    m_game.WritePatch(patch.Build());

    ASSERT_TRUE(Apply());
    const std::string result = m_game.ReadArchive("x.lod");
    EXPECT_EQ(result, LodOf(Variant(), {}));
    // With no entries, LodOf's output is the head alone, and the assertion holds it at 288 bytes
    // in both variants; "range 0" shows the progress range still being set for an empty directory.
    EXPECT_EQ(result.size(), 288u);
    EXPECT_EQ(Only(m_log, "range "), std::vector<std::string>{"range 0"});
}

TEST_P(ApplyPatchTest, TheFirstPatchEntryOfANameReplacesEveryArchiveEntryOfIt)
{
    // Two archive entries differ only in ASCII case, so one patch name must match both.
    const Entries source = {LodEntryOf("dup.txt", "one", 1), LodEntryOf("other", "x", 2),
                            LodEntryOf("DUP.TXT", "two", 3)};
    m_game.WriteArchive("x.lod", LodOf(Variant(), source));
    CPatchWriter::Entry first = PatchEntryOf("Dup.Txt", "first wins", 1);
    CPatchWriter::Entry second = PatchEntryOf("dup.txt", "second is skipped", 0);
    // A header word set to a distinctive value would surface in the bytes if the second, skipped
    // entry won instead of the first.
    second.headerWord1 = 0x22222222;
    CPatchWriter patch;
    patch.AddSection("x.lod");
    patch.Add(first);
    patch.Add(second);
    m_game.WritePatch(patch.Build());

    ASSERT_TRUE(Apply());
    // The archive keeps its own spelling, in the directory and in the name copy.
    EXPECT_EQ(m_game.ReadArchive("x.lod"),
              LodOf(Variant(), {ReplacedBy(source[0], first), source[1], ReplacedBy(source[2], first)}));
}

TEST_P(ApplyPatchTest, OnlyAsciiLettersMatchWhateverTheirCase)
{
    // 0xC1 and 0xE1 are Á and á in Windows-1250: told apart.
    const Entries source = {LodEntryOf("\xC1"
                                       "BC",
                                       "ascii fold", 1),
                            LodEntryOf("\xC1"
                                       "de",
                                       "no fold", 2)};
    m_game.WriteArchive("x.lod", LodOf(Variant(), source));
    // "\xC1bc" folds onto "\xC1BC" only through b and c, while "\xE1de" differs from "\xC1de" in a
    // byte that is not an ASCII letter, so it must not replace anything.
    const CPatchWriter::Entry folds = PatchEntryOf(
        "\xC1"
        "bc",
        "replaced");
    CPatchWriter patch;
    patch.AddSection("x.lod");
    patch.Add(folds);
    patch.Add(
        PatchEntryOf("\xE1"
                     "de",
                     "must not match"));
    m_game.WritePatch(patch.Build());

    ASSERT_TRUE(Apply());
    EXPECT_EQ(m_game.ReadArchive("x.lod"), LodOf(Variant(), {ReplacedBy(source[0], folds), source[1]}));
}

TEST_P(ApplyPatchTest, AFullWidthNameMatches)
{
    // The name fills the layout's whole name field, leaving no room for a terminating zero inside
    // it.
    const std::string full(LayoutOf(Variant()).nameBytes, 'N');
    const Entries source = {LodEntryOf(full, "old", 1)};
    m_game.WriteArchive("x.lod", LodOf(Variant(), source));
    const CPatchWriter::Entry replacement = PatchEntryOf(full, "new");
    CPatchWriter patch;
    patch.AddSection("x.lod");
    patch.Add(replacement);
    m_game.WritePatch(patch.Build());

    ASSERT_TRUE(Apply());
    EXPECT_EQ(m_game.ReadArchive("x.lod"), LodOf(Variant(), {ReplacedBy(source[0], replacement)}));
}

TEST_P(ApplyPatchTest, ASecondSectionStartsFromTheFirstOnesResult)
{
    const Entries source = {LodEntryOf("a", "1", 1), LodEntryOf("b", "2", 2)};
    m_game.WriteArchive("x.lod", LodOf(Variant(), source));
    const CPatchWriter::Entry a = PatchEntryOf("a", "A from the first section");
    const CPatchWriter::Entry b = PatchEntryOf("b", "B from the second", 1);
    CPatchWriter patch;
    patch.AddSection("x.lod");
    patch.Add(a);
    // The same archive named again in other case: the second section reads the first one's output,
    // so both a and b come out replaced.
    patch.AddSection("X.LOD");
    patch.Add(b);
    m_game.WritePatch(patch.Build());

    ASSERT_TRUE(Apply());
    EXPECT_EQ(m_game.ReadArchive("x.lod"), LodOf(Variant(), {ReplacedBy(source[0], a), ReplacedBy(source[1], b)}));
}

TEST_P(ApplyPatchTest, ApplyingTwiceGivesTheBytesOfApplyingOnce)
{
    m_game.WriteArchive("x.lod", LodOf(Variant(), {LodEntryOf("a", "1", 1), LodEntryOf("b", "2", 2)}));
    CPatchWriter patch;
    patch.AddSection("x.lod");
    patch.Add(PatchEntryOf("b", "new b", 1));
    m_game.WritePatch(patch.Build());

    // A second run on the already patched archive must give the same bytes, i.e. replacing entries
    // with equal contents changes nothing.
    ASSERT_TRUE(Apply());
    const std::string once = m_game.ReadArchive("x.lod");
    ASSERT_TRUE(Apply());
    EXPECT_EQ(m_game.ReadArchive("x.lod"), once);
}

// Past the steps in which the disk is asked to take written bytes early and the
// kernel copies them (8 MiB), with runs and payloads that end mid-page.
TEST_P(ApplyPatchTest, ALargeArchiveComesOutWhole)
{
    const auto bytes = [](std::size_t count, char seed) {
        std::string text(count, '\0');
        // The i / 4099 term shifts the pattern by one every 4099 bytes, so blocks at different
        // offsets differ and a misplaced copy would not compare equal.
        for (std::size_t i = 0; i < count; ++i)
            text[i] = static_cast<char>(seed + i * 7 + i / 4099);
        return text;
    };
    // 8 << 20 | 123 is 8 MiB plus 123 bytes, and 1 << 20 | 77 below is 1 MiB plus 77, so both runs
    // end mid-page; 5001 and 70000 are not multiples of a page either.
    const Entries source = {LodEntryOf("small", "s", 1), LodEntryOf("big", bytes(8 << 20 | 123, 'b'), 2),
                            LodEntryOf("odd", bytes(5001, 'o'), 3), LodEntryOf("tail", bytes(70000, 't'), 4)};
    m_game.WriteArchive("x.lod", LodOf(Variant(), source));
    const CPatchWriter::Entry odd = PatchEntryOf("odd", bytes(1 << 20 | 77, 'n'), 1);
    CPatchWriter patch;
    patch.AddSection("x.lod");
    patch.Add(odd);
    m_game.WritePatch(patch.Build());

    ASSERT_TRUE(Apply());
    // EXPECT_TRUE on == avoids EXPECT_EQ printing both multi-megabyte strings on failure.
    EXPECT_TRUE(m_game.ReadArchive("x.lod") ==
                LodOf(Variant(), {source[0], source[1], ReplacedBy(source[2], odd), source[3]}));
}

INSTANTIATE_TEST_SUITE_P(BothVariants, ApplyPatchTest,
                         testing::Combine(testing::Values(LodVariant::MMVI, LodVariant::MMVIII), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<LodVariant, bool>>& info) {
                             // Gives the four cases names such as "MMVI_KernelCopy" and
                             // "MMVIII_Buffered".
                             return std::string(std::get<0>(info.param) == LodVariant::MMVI ? "MMVI" : "MMVIII") +
                                    (std::get<1>(info.param) ? "_KernelCopy" : "_Buffered");
                         });

using ApplyPatchStep = PatchRun;

TEST_F(ApplyPatchStep, APatchWithNoSectionsTouchesNothing)
{
    const std::string archive = LodOf(LodVariant::MMVI, {LodEntryOf("a", "1")});
    m_game.WriteArchive("x.lod", archive);
    m_game.WritePatch(CPatchWriter().Build());

    ASSERT_TRUE(Apply());
    // With no sections there is no per-archive status, range or progress step, only the run's own
    // state, the cleared status and the reset position.
    EXPECT_EQ(m_log, (std::vector<std::string>{"state 1 Running", "pump", "state 1 Done", "status ", "pos 0"}));
    EXPECT_EQ(m_game.ReadArchive("x.lod"), archive);
}

// The POSIX build's own case lookup: on Windows the file system ignores case,
// and "EVENTS.LOD" below would name the archive itself.
#ifndef _WIN32
TEST_F(ApplyPatchStep, FindsFoldersAndArchivesWhateverTheirLetterCase)
{
    // As Windows would: the game's "Data" folder and "Events.lod" for "data" and "EVENTS.LOD".
    ASSERT_EQ(::rename(m_game.DataDir().c_str(), (m_game.GameDir() + "Data").c_str()), 0);
    const std::string dataDir = m_game.GameDir() + "Data/";
    const Entries source = {LodEntryOf("a", "1", 1)};
    // The fixture's data folder was renamed away above, so files are written through the new path
    // directly.
    ASSERT_TRUE(WriteWholeFile(dataDir + "Events.lod", LodOf(LodVariant::MMVIII, source)));
    ASSERT_EQ(::mkdir((dataDir + "Sub").c_str(), 0755), 0);
    ASSERT_TRUE(WriteWholeFile(dataDir + "Sub/Inner.lod", LodOf(LodVariant::MMVI, source)));
    const CPatchWriter::Entry a = PatchEntryOf("A", "new");
    CPatchWriter patch;
    patch.AddSection("EVENTS.LOD");
    patch.Add(a);
    // The section uses a backslash separator and other letter case for both the folder and the
    // file; both must resolve to the existing Sub/Inner.lod.
    patch.AddSection("sub\\inner.LOD");
    patch.Add(a);
    m_game.WritePatch(patch.Build());

    ASSERT_TRUE(Apply()) << testing::PrintToString(m_log);
    EXPECT_EQ(ReadWholeFile(dataDir + "Events.lod"), LodOf(LodVariant::MMVIII, {ReplacedBy(source[0], a)}));
    EXPECT_EQ(ReadWholeFile(dataDir + "Sub/Inner.lod"), LodOf(LodVariant::MMVI, {ReplacedBy(source[0], a)}));
    // Neither a temporary file nor a new archive with the patch's spelling may be left beside the
    // real one.
    EXPECT_FALSE(FileExists(dataDir + "$$$temp.lod"));
    EXPECT_FALSE(FileExists(dataDir + "EVENTS.LOD"));
}
#endif

} // namespace

namespace {

TEST_F(ApplyPatchStep, ADryRunChecksAsApplyDoesAndWritesNothing)
{
    const std::string good = LodOf(LodVariant::MMVIII, {LodEntryOf("a", "1", 1), LodEntryOf("b", "2", 2)});
    m_game.WriteArchive("x.lod", good);
    // y.lod is cut short by one byte, so checking it must report the archive as damaged.
    m_game.WriteArchive("y.lod", good.substr(0, good.size() - 1));
    CPatchWriter patch;
    patch.AddSection("x.lod");
    patch.Add(PatchEntryOf("a", "new"));
    patch.Add(PatchEntryOf("B", "new"));
    patch.AddSection("y.lod");
    m_game.WritePatch(patch.Build());

    const std::string gameDir = m_game.GameDir();
    const std::string patchPath = m_game.PatchPath();
    // The step is built directly, not through Apply, to reach SetDryRun and the per-section
    // reports.
    CPatchStep step(m_sink, m_system, gameDir, patchPath);
    step.SetDryRun(true);
    EXPECT_FALSE(step.ApplyPatch(1));
    EXPECT_EQ(m_log.back(), "message Chyba|error|LOD soubor \"" + m_game.DataDir() + "y.lod\" je poškozený.");
    EXPECT_EQ(m_game.ReadArchive("x.lod"), good);
    EXPECT_EQ(m_game.DataFiles(), (std::vector<std::string>{"x.lod", "y.lod"}));
    ASSERT_EQ(step.Sections().size(), 2u);
    const CPatchStep::SectionReport& x = step.Sections()[0];
    EXPECT_EQ(x.archiveName, "x.lod");
    EXPECT_EQ(x.archivePath, m_game.DataDir() + "x.lod");
    EXPECT_EQ(x.entryCount, 2u);
    // Both a and B match in x.lod (B by case folding), so two of its two entries count as
    // replaced, and x counts as applied even though the dry run writes nothing; y fails its check
    // and is not.
    EXPECT_EQ(x.replacedCount, 2u);
    EXPECT_TRUE(x.applied);
    EXPECT_FALSE(step.Sections()[1].applied);
}

} // namespace
