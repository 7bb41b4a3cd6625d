// Reads a LOD archive the way the rewrite does and checks that a directory the
// reader accepts can be copied: every entry's prefix and data lie inside the
// file and the prefix reads back as the bytes that are there.

#include "FileStream.h"
#include "FuzzInput.h"
#include "LodFormat.h"

#include <cstring>
#include <vector>

namespace {

void CheckEntry(CFileStream& stream, const std::uint8_t* data, const LodEntry& entry, LodVariant variant)
{
    const LodLayout layout = LayoutOf(variant);
    const std::uint64_t start = std::uint64_t{kLodDirectoryStart} + entry.offset;
    Require(entry.size >= layout.prefixBytes && start + entry.size <= stream.Size());
    Require(entry.payloadSize == entry.size - layout.prefixBytes);
    Require(entry.patchIndex == -1);
    Require(entry.NameText(variant).size() <= layout.nameBytes);

    std::uint8_t nameCopy[64];
    std::uint8_t header[kEntryHeaderBytes];
    Require(Accepted(ReadEntryPrefix(stream, entry, variant, nameCopy, header)));
    Require(stream.Tell() == start + layout.prefixBytes);
    Require(std::memcmp(nameCopy, data + start, layout.nameBytes) == 0);
    Require(std::memcmp(header, data + start + layout.nameBytes, kEntryHeaderBytes) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::unique_ptr<CFileStream> input = InputStream(data, size);
    if (!input)
        return 0;
    CFileStream& stream = *input;

    const std::optional<LodVariant> variant = ReadLodVariant(stream);
    if (!variant)
        return 0;
    Require(size >= 8); // "MMVI" at least, from byte 4
    LodHead head;
    if (!Accepted(ReadLodHead(stream, head)))
        return 0;
    Require(size >= kLodDirectoryStart);

    std::vector<LodEntry> entries;
    if (!Accepted(ReadLodDirectory(stream, head, *variant, entries)))
        return 0;
    Require(head.directoryOffset == kLodDirectoryStart);
    Require(entries.size() == head.entryCount);
    Require(kLodDirectoryStart + std::uint64_t{head.entryCount} * LayoutOf(*variant).recordBytes <= size);
    for (const LodEntry& entry : entries)
        CheckEntry(stream, data, entry, *variant);
    return 0;
}
