/*
 * Tests the LOD archive readers and writer on bytes built in memory: the version text that picks a
 * variant, the head and directory checks with the ReadFault each refusal names, the re-read of an
 * entry's prefix, and the exact layout CLodWriter produces. VariantOf and ReadDirectory read from
 * a CBytesStream; ReadDirectory reads the variant first because ReadLodIndex needs it, and turns
 * an unknown version into UnknownVersion. ReadResult is checked both as a truth value and through
 * Fault and Text.
 */
#include "Fixtures.h"
#include "LodFormat.h"

#include <gtest/gtest.h>

namespace {

std::optional<LodVariant> VariantOf(const std::string& bytes)
{
    CBytesStream stream(bytes);
    return ReadLodVariant(*stream);
}

// The head that ReadLodIndex fills is discarded; only entries and the result are used.
ReadResult ReadDirectory(const std::string& bytes, std::vector<LodEntry>& entries)
{
    CBytesStream stream(bytes);
    const std::optional<LodVariant> variant = ReadLodVariant(*stream);
    if (!variant)
        return ReadFault::UnknownVersion;
    LodHead head;
    return ReadLodIndex(*stream, *variant, head, entries);
}

TEST(LodVariantText, IsMatchedWholeIgnoringAsciiCase)
{
    struct Case {
        std::string version; // bytes 4 to 15
        std::optional<LodVariant> variant;
    };
    // Whole-text match: a longer text such as "MMVIIII" or "MMVIx" is refused though it starts
    // with a known one, and ReadLodVariant gives no variant for "MMVII".
    const Case cases[] = {
        {"MMVI", LodVariant::MMVI},     {"MMVIII", LodVariant::MMVIII}, {"mmvi", LodVariant::MMVI},
        {"mMvIiI", LodVariant::MMVIII}, {"MMVII", std::nullopt},        {"MMVIIII", std::nullopt},
        {"MMV", std::nullopt},          {"MMVIx", std::nullopt},        {"", std::nullopt},
        {"MMVIIIMMVIII", std::nullopt}, // fills the field: no NUL, still not "MMVIII"
    };
    for (const Case& c : cases) {
        // Every file starts with the same four bytes and is padded with zeros to 300 bytes, so
        // only the version text differs between cases.
        std::string bytes("LOD\0", 4);
        bytes += c.version;
        bytes.resize(300, '\0');
        EXPECT_EQ(VariantOf(bytes), c.variant) << c.version;
    }
}

// The installer rewrites MMVI and MMVIII only; the tools also read the game's
// games.lod (GameMMVI) and its saved games (MMVII).
TEST(LodVariantText, TheReadOnlyVariantsAreReadByTheToolsOnly)
{
    for (const auto& [version, variant] :
         {std::pair("GameMMVI", LodVariant::GameMMVI), std::pair("gamemmvi", LodVariant::GameMMVI),
          std::pair("MMVII", LodVariant::MMVII), std::pair("MMVI", LodVariant::MMVI)}) {
        std::string bytes("LOD\0", 4);
        bytes += version;
        bytes.resize(300, '\0');
        CFileStream stream;
        // The same temporary path is rewritten on each pass.
        const std::string path = testing::TempDir() + "variant.lod";
        ASSERT_TRUE(WriteWholeFile(path, bytes));
        ASSERT_TRUE(stream.Open(path, "rb"));
        // The second read on the same open stream still finds the version, so neither read depends
        // on where the other left the stream.
        EXPECT_EQ(ReadAnyLodVariant(stream), variant) << version;
        EXPECT_EQ(ReadLodVariant(stream).has_value(), variant == LodVariant::MMVI) << version;
    }
}

TEST(LodVariantText, AFileShorterThanSixteenBytesReadsAsZeros)
{
    // The first four bytes are zeros here, not "LOD", and the variant is still found: only the
    // version text decides. Eight bytes read as "MMVI" then zeros; six leave "MM", which matches
    // nothing.
    EXPECT_EQ(VariantOf(std::string("\0\0\0\0MMVI", 8)), LodVariant::MMVI);
    EXPECT_EQ(VariantOf(std::string("\0\0\0\0MM", 6)), std::nullopt);
    EXPECT_EQ(VariantOf(""), std::nullopt);
}

// The writer that every other test trusts, pinned byte by byte.
TEST(LodLayoutOnDisk, MmviArchiveFieldByField)
{
    CLodWriter::Entry entry;
    entry.name = "a.txt";
    entry.payload = "xyz";
    entry.header[0] = 0x11;
    entry.word3 = 0x33;
    entry.word4 = 0x44;
    CLodWriter lod(LodVariant::MMVI);
    // The head word at byte 280, the third of the four.
    lod.SetHeadWord3(0x77);
    lod.Add(entry);

    std::string expected(272, '\0');
    expected.replace(4, 4, "MMVI");
    // The head words: the directory at 288, then 83 (the 32-byte directory plus the entry's 51
    // bytes), the word set above, and the entry count 1.
    expected += BytesOfU32(288) + BytesOfU32(32 + 51) + BytesOfU32(0x77) + BytesOfU32(1); // head words
    expected += std::string("a.txt") + std::string(11, '\0');                             // name field
    // The offset 32 counts from the directory's start, where its one 32-byte record ends; the size
    // 51 is the 16-byte name copy, the 32-byte header and the 3 payload bytes.
    expected += BytesOfU32(32) + BytesOfU32(51) + BytesOfU32(0x33) + BytesOfU32(0x44); // offset, size, word3, word4
    expected += std::string("a.txt") + std::string(11, '\0');                          // name copy
    expected += '\x11' + std::string(31, '\0');                                        // header
    expected += "xyz";                                                                 // payload
    EXPECT_EQ(lod.Build(), expected);
}

TEST(LodDirectory, ReadsBothVariants)
{
    for (LodVariant variant : {LodVariant::MMVI, LodVariant::MMVIII}) {
        // A name exactly as long as the variant's name field, so the record holds no NUL after it.
        const std::string full(LayoutOf(variant).nameBytes, 'n'); // a name filling its field
        const std::string bytes = LodOf(variant, {LodEntryOf("first.txt", "12345", 1), LodEntryOf(full, "", 2)});
        std::vector<LodEntry> entries;
        ASSERT_TRUE(ReadDirectory(bytes, entries));
        ASSERT_EQ(entries.size(), 2u);
        const std::uint32_t prefix = LayoutOf(variant).prefixBytes;
        // Offsets count from the directory's start, so the first entry's data begins right after
        // the two records.
        const std::uint32_t directory = 2 * LayoutOf(variant).recordBytes;
        EXPECT_EQ(entries[0].NameText(variant), "first.txt");
        EXPECT_EQ(entries[0].offset, directory);
        // size covers the prefix and the payload; payloadSize only the payload.
        EXPECT_EQ(entries[0].size, prefix + 5);
        EXPECT_EQ(entries[0].payloadSize, 5u);
        EXPECT_EQ(entries[0].word3, 0x03000001u);
        // The 1 given to LodEntryOf shows in word3; MMVIII gives word4 as 0.
        EXPECT_EQ(entries[0].word4, variant == LodVariant::MMVI ? 0x04000001u : 0u);
        EXPECT_EQ(entries[0].patchIndex, -1);
        EXPECT_EQ(entries[1].NameText(variant), full);
        // The second entry follows the first's prefix and its 5 payload bytes.
        EXPECT_EQ(entries[1].offset, directory + prefix + 5);
        EXPECT_EQ(entries[1].payloadSize, 0u);
    }
}

// Each refusal names the check that made it.
TEST(LodDirectory, RefusesWhatTheFileDoesNotBackAndSaysWhy)
{
    // MMVIII records are 76 bytes, so the second record starts at 288 + 76, its offset at +64 and
    // its size at +68; the head words sit at 272 (directory offset) to 284 (count).
    const std::string good = LodOf(LodVariant::MMVIII, {LodEntryOf("a", "aaaa", 1), LodEntryOf("b", "bb", 2)});
    const std::size_t record1 = 288 + 76;
    struct Case {
        const char* what;
        std::string bytes;
        ReadFault fault;
    };
    // A copy of good with one 32-bit word overwritten at byte at.
    auto with = [&](std::size_t at, std::uint32_t value) {
        return std::string(good).replace(at, 4, BytesOfU32(value));
    };
    // Entry "b" holds 2 payload bytes after a 96-byte prefix, so its size is 98: 99 runs one byte
    // past the end and 95 is below the prefix. A count of 3 reads a third record out of entry
    // data, whose offset then points past the end. The offset 0xFFFFFFF0 wraps when its size is
    // added in 32 bits and is still refused.
    const Case cases[] = {
        {"version MMVII", std::string(good).replace(4, 6, "MMVII\0"), ReadFault::UnknownVersion},
        {"directory elsewhere", with(272, 300), ReadFault::DirectoryNotAt288},
        {"more records than the file holds", with(284, 5), ReadFault::DirectoryPastEnd},
        {"a third record read from entry data", with(284, 3), ReadFault::EntryPastEnd},
        {"a count that would not fit memory", with(284, 0xFFFFFFFF), ReadFault::DirectoryPastEnd},
        {"data beyond the end", with(record1 + 64, 0xFFFFFF00), ReadFault::EntryPastEnd},
        {"size beyond the end", with(record1 + 68, 96 + 3), ReadFault::EntryPastEnd},
        {"size below the prefix", with(record1 + 68, 95), ReadFault::EntryShorterThanPrefix},
        {"offset and size that wrap", with(record1 + 64, 0xFFFFFFF0), ReadFault::EntryPastEnd},
        {"cut inside the directory", good.substr(0, 288 + 76 + 10), ReadFault::DirectoryPastEnd},
        {"cut inside the head words", good.substr(0, 280), ReadFault::HeadPastEnd},
        {"cut inside the data", good.substr(0, good.size() - 1), ReadFault::EntryPastEnd},
    };
    // The unaltered bytes read cleanly first, so each refusal below comes from its one change;
    // entries is reused across reads.
    std::vector<LodEntry> entries;
    ASSERT_TRUE(ReadDirectory(good, entries));
    for (const Case& c : cases) {
        const ReadResult read = ReadDirectory(c.bytes, entries);
        EXPECT_EQ(read.Fault(), c.fault) << c.what << ": " << read.Text();
    }
}

TEST(LodDirectory, AnEntryPrefixPastTheEndIsRefusedAsSuch)
{
    const std::string good = LodOf(LodVariant::MMVI, {LodEntryOf("a", "aaaa", 1)});
    std::vector<LodEntry> entries;
    ASSERT_TRUE(ReadDirectory(good, entries));
    // The archive shrank since its directory was read: to its prefix, then into it.
    CBytesStream stream(good.substr(0, good.size() - 4));
    std::uint8_t nameCopy[64];
    std::uint8_t header[kEntryHeaderBytes];
    EXPECT_TRUE(ReadEntryPrefix(*stream, entries[0], LodVariant::MMVI, nameCopy, header));
    CBytesStream shorter(good.substr(0, good.size() - 5));
    EXPECT_EQ(ReadEntryPrefix(*shorter, entries[0], LodVariant::MMVI, nameCopy, header).Fault(),
              ReadFault::EntryPastEnd);
}

TEST(LodDirectory, AnEmptyArchiveHasAnEmptyDirectory)
{
    // Starts with one element, so the empty result shows the read clears entries rather than
    // appending to them.
    std::vector<LodEntry> entries(1);
    EXPECT_TRUE(ReadDirectory(LodOf(LodVariant::MMVI, {}), entries));
    EXPECT_TRUE(entries.empty());
}

} // namespace
