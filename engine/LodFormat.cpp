/*
 * Reads and writes the index of LOD archives: 272 head bytes, four words at 272 to 287, then a
 * directory of fixed-size records at 288 whose offsets count from 288. ReadLodIndex reads the
 * head, then the directory, checking each record's place against the file size. ReadEntryPrefix
 * then reaches one entry's data. VariantOf picks the layout from the version text, and the write
 * functions put head and records out in the order the readers take them.
 */
#include "LodFormat.h"

#include "AsciiCase.h"
#include "FileStream.h"

#include <algorithm>
#include <cstring>

namespace {

bool ReadRecord(CFileStream& stream, LodVariant variant, LodEntry& entry)
{
    const LodLayout layout = LayoutOf(variant);
    // Fields in file order: name, offset, size, word 3 and, except in MMVIII, word 4; an MMVI
    // record is 16 + 16 = 32 bytes, an MMVIII one 64 + 12 = 76.
    if (!stream.Read(entry.name.data(), layout.nameBytes) || !stream.ReadU32(entry.offset) ||
        !stream.ReadU32(entry.size) || !stream.ReadU32(entry.word3))
        return false;
    if (HasWord4(variant) && !stream.ReadU32(entry.word4))
        return false;
    // An MMVI entry of size 148 has a 100-byte payload. Each record read starts with patchIndex at
    // -1.
    entry.payloadSize = entry.size - layout.prefixBytes;
    entry.patchIndex = -1;
    return true;
}

ReadFault PlaceOf(const LodEntry& entry, LodVariant variant, std::uint64_t fileSize)
{
    if (entry.size < LayoutOf(variant).prefixBytes)
        return ReadFault::EntryShorterThanPrefix;
    // Summed in 64 bits so that large words cannot wrap. Offset 100 and size 148 in a 500-byte
    // file give 288 + 100 + 148 = 536, past the end.
    if (std::uint64_t{kLodDirectoryStart} + entry.offset + entry.size > fileSize)
        return ReadFault::EntryPastEnd;
    return ReadFault::None;
}

} // namespace

std::string_view LodEntry::NameText(LodVariant variant) const
{
    const std::size_t width = LayoutOf(variant).nameBytes;
    // The field is 16 or 64 bytes wide by variant; a name filling it has no NUL and is taken
    // whole.
    const void* nul = std::memchr(name.data(), '\0', width);
    return {name.data(), nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - name.data()) : width};
}

const char* LodVariantName(LodVariant variant)
{
    // Any value outside the four cases also falls through to "MMVI".
    switch (variant) {
    case LodVariant::MMVIII:
        return "MMVIII";
    case LodVariant::GameMMVI:
        return "GameMMVI";
    case LodVariant::MMVII:
        return "MMVII";
    case LodVariant::MMVI:
        break;
    }
    return "MMVI";
}

namespace {

std::optional<LodVariant> VariantOf(CFileStream& stream, bool readOnlyToo)
{
    char bytes[17] = {}; // a file shorter than 16 bytes leaves zeros
    if (stream.Seek(0))
        stream.Read(bytes, std::min<std::uint64_t>(16, stream.Size()));
    // The text starts at byte 4 and runs to its NUL; byte 16 is never read into, so it ends there
    // at the latest. A failed seek leaves all zeros, and nothing matches.
    const std::string_view version(bytes + 4);
    if (EqualsAsciiNoCase(version, "MMVIII"))
        return LodVariant::MMVIII;
    if (EqualsAsciiNoCase(version, "MMVI"))
        return LodVariant::MMVI;
    if (readOnlyToo && EqualsAsciiNoCase(version, "GameMMVI"))
        return LodVariant::GameMMVI;
    if (readOnlyToo && EqualsAsciiNoCase(version, "MMVII"))
        return LodVariant::MMVII;
    return std::nullopt;
}

} // namespace

std::optional<LodVariant> ReadLodVariant(CFileStream& stream)
{
    return VariantOf(stream, false);
}

std::optional<LodVariant> ReadAnyLodVariant(CFileStream& stream)
{
    return VariantOf(stream, true);
}

ReadResult ReadLodHead(CFileStream& stream, LodHead& head)
{
    // The head words end at byte 288, so a shorter file is refused before any seek.
    if (stream.Size() < kLodDirectoryStart)
        return ReadFault::HeadPastEnd;
    if (!stream.Seek(kLodHeadBytes) || !stream.ReadU32(head.directoryOffset) || !stream.ReadU32(head.contentSize) ||
        !stream.ReadU32(head.headWord3) || !stream.ReadU32(head.entryCount))
        return ReadFault::ReadFailed;
    return {};
}

ReadResult ReadLodDirectory(CFileStream& stream, const LodHead& head, LodVariant variant,
                            std::vector<LodEntry>& entries)
{
    entries.clear();
    // Entry data are found relative to 288 whatever the word says; a directory
    // elsewhere would be rewritten inconsistent.
    if (head.directoryOffset != kLodDirectoryStart)
        return ReadFault::DirectoryNotAt288;
    // In 64 bits: 1000 MMVIII records need 76,000 bytes after 288. This is checked before the
    // vector is sized, so a count the file cannot hold allocates nothing.
    const std::uint64_t directoryBytes = std::uint64_t{head.entryCount} * LayoutOf(variant).recordBytes;
    if (stream.Size() < kLodDirectoryStart || directoryBytes > stream.Size() - kLodDirectoryStart)
        return ReadFault::DirectoryPastEnd;
    if (!stream.Seek(head.directoryOffset))
        return ReadFault::ReadFailed;
    entries.resize(head.entryCount);
    for (LodEntry& entry : entries) {
        if (!ReadRecord(stream, variant, entry))
            return ReadFault::ReadFailed;
        if (const ReadFault fault = PlaceOf(entry, variant, stream.Size()); fault != ReadFault::None)
            return fault;
    }
    return {};
}

ReadResult ReadLodIndex(CFileStream& stream, LodVariant variant, LodHead& head, std::vector<LodEntry>& entries)
{
    const ReadResult read = ReadLodHead(stream, head);
    // A failed head read is returned as it is, and the directory is not read.
    return read ? ReadLodDirectory(stream, head, variant, entries) : read;
}

ReadResult ReadEntryPrefix(CFileStream& stream, const LodEntry& entry, LodVariant variant, std::uint8_t* nameCopy,
                           std::uint8_t (&header)[kEntryHeaderBytes])
{
    const std::uint64_t start = std::uint64_t{kLodDirectoryStart} + entry.offset;
    if (start + LayoutOf(variant).prefixBytes > stream.Size())
        return ReadFault::EntryPastEnd;
    if (LayoutOf(variant).prefixBytes == 0) {
        std::fill(std::begin(header), std::end(header), std::uint8_t{0});
        return stream.Seek(start) ? ReadResult{} : ReadResult{ReadFault::ReadFailed};
    }
    // nameCopy must hold nameBytes (16 or 64); with the 32-byte header this reads the whole 48- or
    // 96-byte prefix.
    if (!stream.Seek(start) || !stream.Read(nameCopy, LayoutOf(variant).nameBytes) ||
        !stream.Read(header, kEntryHeaderBytes))
        return ReadFault::ReadFailed;
    return {};
}

bool WriteLodHead(CFileStream& out, const std::uint8_t (&headBytes)[kLodHeadBytes], const LodHead& head)
{
    return out.Write(headBytes, kLodHeadBytes) && out.WriteU32(head.directoryOffset) &&
           out.WriteU32(head.contentSize) && out.WriteU32(head.headWord3) && out.WriteU32(head.entryCount);
}

bool WriteLodRecord(CFileStream& out, const LodEntry& entry, std::uint32_t offset, std::uint32_t size,
                    LodVariant variant)
{
    // Offset and size come from the arguments, not the entry, so a rewrite can move and resize
    // data while keeping name and words.
    return out.Write(entry.name.data(), LayoutOf(variant).nameBytes) && out.WriteU32(offset) && out.WriteU32(size) &&
           out.WriteU32(entry.word3) && (!HasWord4(variant) || out.WriteU32(entry.word4));
}
