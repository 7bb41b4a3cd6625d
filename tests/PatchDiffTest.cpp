/*
 * Checks CPatchDiff::CompareArchives on MMVIII archives holding two entries whose names differ
 * only in case, "dup" and "DUP", which a single patch entry must replace alike. The diff writes
 * one patch entry only when every translated entry of that name needs the same header and payload.
 * Otherwise it records a problem naming the header words or the payload that differ, and writes no
 * entry. Long payloads differ only in their last byte, so the mismatch shows up only in the final
 * comparison.
 */
#include "Fixtures.h"
#include "GameFolder.h"
#include "PatchDiff.h"

#include <gtest/gtest.h>

namespace {

using Entries = std::vector<CLodWriter::Entry>;

CLodWriter::Entry WithWord(CLodWriter::Entry entry, int index, std::uint32_t value)
{
    // The word index times four gives the byte offset. The entry is taken by value, so calls can
    // nest to set several words.
    StoreU32(entry.header.data() + 4 * index, value);
    return entry;
}

// Payloads longer than the differ's comparison buffer, whose pieces differ,
// the same but for their last byte.
std::string LongPayload(char last)
{
    std::string payload(150000, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i % 251);
    // Only the last byte depends on the argument, so two payloads differ just in their final
    // piece.
    payload.back() = last;
    return payload;
}
const std::string kLong = LongPayload('p');
const std::string kLongLastByteOther = LongPayload('q');

// Entries of one name (seed 5 gives them the same header) must all be what
// their one patch entry makes of them.
TEST(PatchDiff, EveryEntryOfANameMustBeWhatItsPatchEntryMakes)
{
    const CLodWriter::Entry dup = LodEntryOf("dup", "1", 5);
    const CLodWriter::Entry DUP = LodEntryOf("DUP", "2", 5);
    const CLodWriter::Entry dupNew = LodEntryOf("dup", "new", 5);
    const CLodWriter::Entry DUPNew = LodEntryOf("DUP", "new", 5);
    const std::uint32_t word6 = 0x66666666;
    struct Case {
        const char* what;
        Entries original;
        Entries translated;
        std::size_t patchEntries;
        std::string problem; // none: the section is written
    };
    const Case cases[] = {
        {"a long payload changed in its last piece",
         {LodEntryOf("a", kLong)},
         {LodEntryOf("a", kLongLastByteOther)},
         1,
         ""},
        {"a long payload for both", {dup, DUP}, {LodEntryOf("dup", kLong, 5), LodEntryOf("DUP", kLong, 5)}, 1, ""},
        {"long payloads apart in their last piece",
         {dup, DUP},
         {LodEntryOf("dup", kLong, 5), LodEntryOf("DUP", kLongLastByteOther, 5)},
         0,
         "payload"},
        {"the mirror word set in one only",
         {dup, DUP},
         {WithWord(WithWord(dupNew, 6, word6), 0, word6), WithWord(DUPNew, 6, word6)},
         0,
         "header word 0"},
        {"words 1 and 6 apart",
         {dup, DUP},
         {WithWord(WithWord(dupNew, 1, 1), 6, 6), WithWord(WithWord(DUPNew, 1, 2), 6, 7)},
         0,
         "header word 1, header word 6"},
    };
    for (const Case& c : cases) {
        CGameFolder game;
        game.WriteArchive("x.lod", LodOf(LodVariant::MMVIII, c.original));
        game.WriteArchive("t.lod", LodOf(LodVariant::MMVIII, c.translated));
        CPatchDiff diff;
        diff.CompareArchives("x.lod", game.DataDir() + "x.lod", game.DataDir() + "t.lod");

        // Archives().at(0) is the one archive compared, and changedCount is zero in every case
        // that expects a problem.
        EXPECT_EQ(diff.Archives().at(0).changedCount, c.patchEntries) << c.what;
        if (c.problem.empty())
            EXPECT_EQ(diff.Problems(), std::vector<std::string>{}) << c.what;
        else
            EXPECT_EQ(diff.Problems(), std::vector<std::string>{"x.lod: entry 2 \"DUP\": it shares its name with "
                                                                "entry 1, and a patch replaces every entry of a "
                                                                "name alike, but they need a different " +
                                                                c.problem})
                << c.what;
    }
}

} // namespace
