/*
 * Reads the parts of a patch file: a 32-byte magic field, a 4-byte section count at offset 32,
 * then sections, each a counted name, an entry count and the entries. Every length is checked
 * against the bytes remaining before it is read, so ReadFailed means the system failed, while the
 * past-end faults mean the file is short. Entry payloads are skipped and located by dataOffset, to
 * be read later through ReadPayload. Section names are read at a given position,
 * kFirstSectionOffset for the first and nextSectionOffset after that, and ReadSectionEntries must
 * follow directly from where the name ended.
 */
#include "PatchFile.h"

#include "AsciiCase.h"
#include "FileStream.h"

namespace {

// The fewest bytes an entry can take: empty name, kind, three words.
constexpr std::uint64_t kMinEntryBytes = 1 + 1 + 3 * 4;

ReadResult ReadEntry(CFileStream& stream, PatchEntry& entry)
{
    char name[260];
    if (const ReadResult read = ReadCountedString(stream, name); !read)
        return read;
    entry.name = name;
    // Each size is checked before its read: a read that fails then means the
    // system failed, not that the file ended.
    if (stream.Remaining() < kMinEntryBytes - 1)
        return ReadFault::EntryPastEnd;
    if (!stream.ReadU8(entry.kind) || !stream.ReadU32(entry.headerWord1) || !stream.ReadU32(entry.headerWord6) ||
        !stream.ReadU32(entry.dataLength))
        return ReadFault::ReadFailed;
    // Only kind 1 carries the two extra 16-bit fields.
    if (entry.kind == 1 && stream.Remaining() < 4)
        return ReadFault::EntryPastEnd;
    if (entry.kind == 1 && (!stream.ReadU16(entry.extra1) || !stream.ReadU16(entry.extra2)))
        return ReadFault::ReadFailed;
    entry.dataOffset = stream.Tell();
    // The payload is skipped, not read; it must lie inside the file all the same.
    if (entry.dataLength > stream.Remaining())
        return ReadFault::PayloadPastEnd;
    // Leaves the stream at the next entry, or at the next section's name after the last entry.
    if (!stream.Seek(entry.dataOffset + entry.dataLength))
        return ReadFault::ReadFailed;
    return {};
}

} // namespace

ReadResult ReadCountedString(CFileStream& stream, char (&buffer)[260])
{
    // The buffer is terminated even on failure, so callers never see an unterminated text.
    buffer[0] = '\0';
    std::uint8_t count = 0;
    if (stream.Remaining() < 1)
        return ReadFault::NamePastEnd;
    if (!stream.ReadU8(count))
        return ReadFault::ReadFailed;
    if (stream.Remaining() < count)
        return ReadFault::NamePastEnd;
    if (!stream.Read(buffer, count))
        return ReadFault::ReadFailed;
    // A count is at most 255, so the terminator always fits in the 260-byte buffer.
    buffer[count] = '\0';
    return {};
}

ReadResult CheckPatchMagic(CFileStream& stream)
{
    char field[32];
    if (stream.Remaining() < sizeof field)
        return ReadFault::NoPatchSignature;
    if (!stream.Read(field, sizeof field))
        return ReadFault::ReadFailed;
    // The magic text is compared ignoring ASCII case, and the byte after it must be the
    // terminator.
    const std::size_t length = sizeof kPatchMagic - 1;
    if (!EqualsAsciiNoCase({field, length}, kPatchMagic))
        return ReadFault::NoPatchSignature;
    if (field[length] != '\0')
        return ReadFault::SignatureNotTerminated;
    return {};
}

ReadResult ReadSectionCount(CFileStream& stream, std::uint32_t& count)
{
    // 36 bytes hold the magic field and the count, so a shorter file cannot hold the count.
    if (stream.Size() < kFirstSectionOffset)
        return ReadFault::CountPastEnd;
    if (!stream.Seek(32) || !stream.ReadU32(count))
        return ReadFault::ReadFailed;
    return {};
}

ReadResult ReadSectionName(CFileStream& stream, std::uint64_t position, std::string& name)
{
    char buffer[260];
    if (!stream.Seek(position))
        return ReadFault::ReadFailed;
    if (const ReadResult read = ReadCountedString(stream, buffer); !read)
        return read;
    name = buffer;
    return {};
}

ReadResult ReadSectionEntries(CFileStream& stream, PatchSection& section)
{
    section.entries.clear();
    std::uint32_t count = 0;
    if (stream.Remaining() < 4)
        return ReadFault::CountPastEnd;
    if (!stream.ReadU32(count))
        return ReadFault::ReadFailed;
    // Each entry takes at least 14 bytes, so e.g. 100 remaining bytes allow at most 7 entries;
    // this is checked before the vector is sized.
    if (count > stream.Remaining() / kMinEntryBytes)
        return ReadFault::CountImplausible;
    section.entries.resize(count);
    for (PatchEntry& entry : section.entries)
        if (const ReadResult read = ReadEntry(stream, entry); !read)
            return read;
    section.nextSectionOffset = stream.Tell();
    return {};
}

ReadResult ReadPayload(CFileStream& stream, const PatchEntry& entry, std::vector<std::uint8_t>& buffer)
{
    // Written without adding offset and length, so a huge length cannot overflow the comparison.
    if (entry.dataLength > stream.Size() || entry.dataOffset > stream.Size() - entry.dataLength)
        return ReadFault::PayloadPastEnd;
    buffer.resize(entry.dataLength);
    if (!stream.Seek(entry.dataOffset) || !stream.Read(buffer.data(), buffer.size()))
        return ReadFault::ReadFailed;
    return {};
}
