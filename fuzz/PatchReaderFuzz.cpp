// Walks a patch file the way the patch step does and checks that whatever the
// readers accept can be used as it stands: every payload and every next
// section lies inside the file, and the walk always moves forward.

#include "FileStream.h"
#include "FuzzInput.h"
#include "PatchFile.h"

#include <cstring>
#include <vector>

namespace {

void CheckEntry(CFileStream& stream, const std::uint8_t* data, const PatchEntry& entry, std::uint64_t sectionStart,
                std::uint64_t sectionEnd)
{
    Require(entry.name.size() <= 255);
    Require(entry.dataOffset > sectionStart && entry.dataOffset + entry.dataLength <= sectionEnd);
    Require(entry.dataOffset + entry.dataLength <= stream.Size());

    std::vector<std::uint8_t> payload;
    Require(Accepted(ReadPayload(stream, entry, payload)));
    Require(payload.size() == entry.dataLength);
    Require(payload.empty() || std::memcmp(payload.data(), data + entry.dataOffset, payload.size()) == 0);
}

// False when the walk ends here.
bool WalkSection(CFileStream& stream, const std::uint8_t* data, std::uint64_t& position)
{
    PatchSection section;
    if (!Accepted(ReadSectionName(stream, position, section.archiveName)))
        return false;
    Require(section.archiveName.size() <= 255);
    if (!Accepted(ReadSectionEntries(stream, section)))
        return false;
    // At least the name's count byte and the entry count lie between them.
    Require(section.nextSectionOffset >= position + 5);
    Require(section.nextSectionOffset <= stream.Size());
    for (const PatchEntry& entry : section.entries)
        CheckEntry(stream, data, entry, position, section.nextSectionOffset);
    position = section.nextSectionOffset;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::unique_ptr<CFileStream> input = InputStream(data, size);
    if (!input)
        return 0;
    CFileStream& stream = *input;

    // The result is left aside so that the fuzzer need not find the magic
    // before it reaches the sections.
    (void)Accepted(CheckPatchMagic(stream));
    std::uint32_t sectionCount = 0;
    if (!Accepted(ReadSectionCount(stream, sectionCount)))
        return 0;
    Require(size >= kFirstSectionOffset);

    std::uint64_t position = kFirstSectionOffset;
    for (std::uint32_t i = 0; i < sectionCount; ++i)
        if (!WalkSection(stream, data, position))
            break;
    return 0;
}
