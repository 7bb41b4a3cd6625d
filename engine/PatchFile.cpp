#include "PatchFile.h"

#include "AsciiCase.h"
#include "FileStream.h"


namespace {

// The fewest bytes an entry can take: empty name, kind, three words.
constexpr std::uint64_t kMinEntryBytes = 1 + 1 + 3 * 4;

bool ReadEntry(CFileStream& stream, PatchEntry& entry)
{
    char name[260];
    if (!ReadCountedString(stream, name))
        return false;
    entry.name = name;
    if (!stream.ReadU8(entry.kind) || !stream.ReadU32(entry.headerWord1) ||
        !stream.ReadU32(entry.headerWord6) || !stream.ReadU32(entry.dataLength))
        return false;
    if (entry.kind == 1 && (!stream.ReadU16(entry.extra1) || !stream.ReadU16(entry.extra2)))
        return false;
    entry.dataOffset = stream.Tell();
    // The payload is skipped, not read; it must lie inside the file all the same.
    return entry.dataLength <= stream.Remaining() && stream.Seek(entry.dataOffset + entry.dataLength);
}

} // namespace

bool ReadCountedString(CFileStream& stream, char (&buffer)[260])
{
    buffer[0] = '\0';
    std::uint8_t count = 0;
    if (!stream.ReadU8(count) || !stream.Read(buffer, count))
        return false;
    buffer[count] = '\0';
    return true;
}

bool CheckPatchMagic(CFileStream& stream)
{
    char field[32];
    if (!stream.Read(field, sizeof field))
        return false;
    const std::size_t length = sizeof kPatchMagic - 1;
    return field[length] == '\0' && EqualsAsciiNoCase({field, length}, kPatchMagic);
}

bool ReadSectionCount(CFileStream& stream, std::uint32_t& count)
{
    return stream.Seek(32) && stream.ReadU32(count);
}

bool ReadSectionName(CFileStream& stream, std::uint64_t position, std::string& name)
{
    char buffer[260];
    if (!stream.Seek(position) || !ReadCountedString(stream, buffer))
        return false;
    name = buffer;
    return true;
}

bool ReadSectionEntries(CFileStream& stream, PatchSection& section)
{
    section.entries.clear();
    std::uint32_t count = 0;
    if (!stream.ReadU32(count) || count > stream.Remaining() / kMinEntryBytes)
        return false;
    section.entries.resize(count);
    for (PatchEntry& entry : section.entries)
        if (!ReadEntry(stream, entry))
            return false;
    section.nextSectionOffset = stream.Tell();
    return true;
}

bool ReadPayload(CFileStream& stream, const PatchEntry& entry, std::vector<std::uint8_t>& buffer)
{
    if (entry.dataLength > stream.Size() || entry.dataOffset > stream.Size() - entry.dataLength)
        return false;
    buffer.resize(entry.dataLength);
    return stream.Seek(entry.dataOffset) && stream.Read(buffer.data(), buffer.size());
}
