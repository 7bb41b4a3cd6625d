/*
 * Tests the patch format readers on in-memory bytes from CBytesStream. A patch holds a 32-byte
 * signature field, a section count, then sections made of a counted archive name, an entry count
 * and entries. Each entry has a counted name, a kind byte, three 32-bit words, two 16-bit extras
 * for some kinds, and its payload. ReadAll calls the readers in the order the patch step does,
 * starting the first section at kFirstSectionOffset and each later one at the previous section's
 * nextSectionOffset. Cut or damaged input must be refused with a ReadFault naming the failing
 * check.
 */
#include "Fixtures.h"
#include "PatchFile.h"

#include <gtest/gtest.h>

namespace {

// sizeof counts the terminating NUL, and the constructor that takes a length keeps that NUL in the
// string.
const std::string kMagic(kPatchMagic, sizeof kPatchMagic); // with its NUL

// Walks a whole patch as the patch step does; refused at the first refusal.
ReadResult ReadAll(const std::string& bytes, std::vector<PatchSection>* sections = nullptr)
{
    CBytesStream stream(bytes);
    std::uint32_t count = 0;
    ReadResult read = CheckPatchMagic(*stream);
    if (read)
        read = ReadSectionCount(*stream, count);
    std::uint64_t position = kFirstSectionOffset;
    for (std::uint32_t i = 0; read && i < count; ++i) {
        PatchSection section;
        read = ReadSectionName(*stream, position, section.archiveName);
        if (read)
            read = ReadSectionEntries(*stream, section);
        // The next section's name is read at this section's nextSectionOffset.
        position = section.nextSectionOffset;
        if (read && sections)
            sections->push_back(section);
    }
    return read;
}

TEST(CountedString, EndsAtTheFirstNulAndSkipsTheRestOfTheCount)
{
    struct Case {
        std::string bytes;
        std::string text;
    };
    // "\5ab\0cd" gives "ab" yet consumes all six bytes. A count of 255 is the largest one byte
    // holds, and the 260-byte buffer fits it with its NUL.
    const Case cases[] = {
        {std::string("\0", 1), ""},
        {"\3abc", "abc"},
        {std::string("\5ab\0cd", 6), "ab"},
        {std::string("\4abc\0", 5), "abc"},
        {"\xFF" + std::string(255, 'x'), std::string(255, 'x')},
    };
    for (const Case& c : cases) {
        // The trailing "!" is never read, so Tell shows the reader stopped where the count says,
        // not at the end of the data.
        CBytesStream stream(c.bytes + "!");
        char buffer[260];
        ASSERT_TRUE(ReadCountedString(*stream, buffer));
        EXPECT_EQ(buffer, c.text);
        EXPECT_EQ(stream->Tell(), c.bytes.size()) << "the whole count is consumed";
    }
}

TEST(CountedString, FailsWhenTheFileEndsInsideIt)
{
    CBytesStream stream("\5ab");
    char buffer[260];
    // The count promises five bytes, but only two follow.
    EXPECT_EQ(ReadCountedString(*stream, buffer).Fault(), ReadFault::NamePastEnd);
}

TEST(PatchMagic, IgnoresAsciiCaseAndBytes28To31Only)
{
    struct Case {
        std::string field;
        ReadFault fault;
    };
    std::string upper = "NAVU PATCH MIGHT&MAGIC VIII";
    upper += '\0';
    std::string lower = "navu patch might&magic viii";
    lower += '\0';
    std::string noNul = kMagic;
    // Replacing the NUL that ends the signature gives SignatureNotTerminated. A NUL one byte early
    // instead makes the text too short, and that is no signature at all.
    noNul[27] = 'X';
    std::string cut = kMagic;
    cut[26] = '\0';
    const Case cases[] = {
        {kMagic + "\xFF\xFE\xFD\xFC", ReadFault::None},
        {upper + "abcd", ReadFault::None},
        {lower, ReadFault::None},
        {noNul, ReadFault::SignatureNotTerminated},
        {cut, ReadFault::NoPatchSignature},
        {"", ReadFault::NoPatchSignature},
        {kMagic.substr(0, 20), ReadFault::NoPatchSignature},
    };
    for (const Case& c : cases) {
        std::string field = c.field;
        // Fields that reach the four ignored bytes are padded to the full 32. Shorter ones stay
        // short to test a missing field.
        if (field.size() >= 28)
            field.resize(32, '\0');
        CBytesStream stream(field);
        EXPECT_EQ(CheckPatchMagic(*stream).Fault(), c.fault) << field;
    }
}

TEST(PatchSections, ReadEveryFieldAndPointAtThePayloads)
{
    CPatchWriter patch;
    patch.AddSection("icons.lod");
    patch.Add(PatchEntryOf("one.txt", "first", 1));
    patch.Add(PatchEntryOf("empty.txt", "", 0));
    patch.Add(PatchEntryOf("two.txt", "second", 7));
    patch.AddSection("events.lod");
    const std::string bytes = patch.Build();

    std::vector<PatchSection> sections;
    ASSERT_TRUE(ReadAll(bytes, &sections));
    ASSERT_EQ(sections.size(), 2u);
    const PatchSection& icons = sections[0];
    EXPECT_EQ(icons.archiveName, "icons.lod");
    ASSERT_EQ(icons.entries.size(), 3u);

    const PatchEntry& one = icons.entries[0];
    EXPECT_EQ(one.name, "one.txt");
    EXPECT_EQ(one.kind, 1);
    EXPECT_EQ(one.headerWord1, 0xA1A1A1A1u);
    EXPECT_EQ(one.headerWord6, 0xB6B6B6B6u);
    EXPECT_EQ(one.dataLength, 5u);
    EXPECT_EQ(one.extra1, 0xE1E1);
    EXPECT_EQ(one.extra2, 0xE2E2);
    // 36, section name (1 + 9), count (4), entry name (1 + 7), kind, three words, two extras
    EXPECT_EQ(one.dataOffset, 36u + 10 + 4 + 8 + 1 + 12 + 4);
    EXPECT_EQ(bytes.substr(one.dataOffset, 5), "first");

    const PatchEntry& empty = icons.entries[1];
    EXPECT_EQ(empty.dataLength, 0u);
    // With no payload, two.txt's name starts right at empty's dataOffset. Its name, kind and words
    // then take 8 + 1 + 12 bytes before its payload.
    EXPECT_EQ(empty.dataOffset + 8 + 1 + 12, icons.entries[2].dataOffset) << "kind 7 has no extras";
    EXPECT_EQ(bytes.substr(icons.entries[2].dataOffset, 6), "second");

    EXPECT_EQ(sections[1].archiveName, "events.lod");
    EXPECT_TRUE(sections[1].entries.empty());
    // "events.lod" takes 1 + 10 bytes, and its entry count 4 more.
    EXPECT_EQ(icons.nextSectionOffset + 1 + 10 + 4, sections[1].nextSectionOffset)
        << "an empty section ends right after its count";
    EXPECT_EQ(sections[1].nextSectionOffset, bytes.size());

    CBytesStream stream(bytes);
    std::vector<std::uint8_t> payload;
    // ReadPayload reads dataLength bytes starting at the given entry's dataOffset.
    ASSERT_TRUE(ReadPayload(*stream, icons.entries[2], payload));
    EXPECT_EQ(std::string(payload.begin(), payload.end()), "second");
}

TEST(PatchSections, NoSectionsIsAValidPatch)
{
    std::vector<PatchSection> sections;
    // Four zero bytes follow the signature to fill the 32-byte field before the count.
    EXPECT_TRUE(ReadAll(kMagic + std::string(4, '\0') + BytesOfU32(0), &sections));
    EXPECT_TRUE(sections.empty());
}

TEST(PatchSections, AFileCutShortAnywhereIsRefused)
{
    CPatchWriter patch;
    patch.AddSection("a.lod");
    patch.Add(PatchEntryOf("x", "payload", 1));
    patch.Add(PatchEntryOf("y", "", 0));
    patch.AddSection("b.lod");
    patch.Add(PatchEntryOf("z", "zz", 2));
    const std::string bytes = patch.Build();
    ASSERT_TRUE(ReadAll(bytes));
    // Sizes are checked before they are read: a cut is never a failed read.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        const ReadFault fault = ReadAll(bytes.substr(0, length)).Fault();
        EXPECT_NE(fault, ReadFault::None) << "cut at " << length;
        EXPECT_NE(fault, ReadFault::ReadFailed) << "cut at " << length;
    }
}

// Each refusal names the check that made it.
TEST(PatchSections, ADamagedPatchIsRefusedWithItsReason)
{
    const std::string head = kMagic + std::string(4, '\0');
    const std::string section = head + BytesOfU32(1) + "\5a.lod";
    // This is an entry for "x" with kind 1 and two zero words. Each case appends its own data
    // length and extras.
    const std::string entry = "\1x" + std::string(1, '\1') + BytesOfU32(0) + BytesOfU32(0);
    struct Case {
        const char* what;
        std::string bytes;
        ReadFault fault;
    };
    // 0xFFFFFFFF entries cannot fit in 100 bytes. The long-payload case gives the extras "abcd"
    // and then only three of its promised bytes. The last case promises two sections but holds
    // one.
    const Case cases[] = {
        {"no signature", std::string(36, 'x'), ReadFault::NoPatchSignature},
        {"shorter than a signature", kMagic.substr(0, 10), ReadFault::NoPatchSignature},
        {"no section count", head.substr(0, 34), ReadFault::CountPastEnd},
        {"a section name cut short", head + BytesOfU32(1) + '\x09' + "a.l", ReadFault::NamePastEnd},
        {"no entry count", section + std::string(2, '\0'), ReadFault::CountPastEnd},
        {"more entries than bytes", section + BytesOfU32(0xFFFFFFFF) + std::string(100, '\0'),
         ReadFault::CountImplausible},
        {"an entry name cut short", section + BytesOfU32(1) + "\xFF" + std::string(20, 'x'), ReadFault::NamePastEnd},
        {"an entry's words cut short", section + BytesOfU32(1) + "\1x" + std::string(12, '\0'),
         ReadFault::EntryPastEnd},
        {"kind 1 without its extras", section + BytesOfU32(1) + entry + BytesOfU32(0) + "\0\0",
         ReadFault::EntryPastEnd},
        {"a payload longer than the file", section + BytesOfU32(1) + entry + BytesOfU32(0xFFFFFFF0) + "abcd" + "abc",
         ReadFault::PayloadPastEnd},
        {"more sections than held", head + BytesOfU32(2) + "\5a.lod" + BytesOfU32(0), ReadFault::NamePastEnd},
    };
    for (const Case& c : cases) {
        const ReadResult read = ReadAll(c.bytes);
        EXPECT_EQ(read.Fault(), c.fault) << c.what << ": " << read.Text();
    }
}

TEST(PatchSections, ImplausibleCountsAreRefusedBeforeAnythingIsReserved)
{
    const std::string head = kMagic + std::string(4, '\0') + BytesOfU32(1) + "\5a.lod";
    // An entry count that no 100 bytes could hold is refused before any room is reserved for it.
    EXPECT_EQ(ReadAll(head + BytesOfU32(0xFFFFFFFF) + std::string(100, '\0')).Fault(), ReadFault::CountImplausible);
    // Here the implausible number is the data length, and it is refused as running past the end.
    EXPECT_EQ(ReadAll(head + BytesOfU32(1) + "\1x" + '\0' + BytesOfU32(0) + BytesOfU32(0) + BytesOfU32(0xFFFFFFF0) +
                      "abc")
                  .Fault(),
              ReadFault::PayloadPastEnd)
        << "a payload longer than the file";
}

} // namespace
