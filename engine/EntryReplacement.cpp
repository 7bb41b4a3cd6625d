/*
 * Gets and sets a header's little-endian words by index, and writes a patch entry's size words
 * into a replaced entry's header.
 */
#include "EntryReplacement.h"

#include "FileStream.h"

std::uint32_t HeaderWord(const std::uint8_t* header, int index)
{
    return LoadU32(header + 4 * index);
}

void SetHeaderWord(std::uint8_t* header, int index, std::uint32_t value)
{
    StoreU32(header + 4 * index, value);
}

void ApplyPatchWords(std::uint8_t* header, std::uint8_t kind, std::uint32_t headerWord1, std::uint32_t headerWord6)
{
    SetHeaderWord(header, kStoredSizeWord, headerWord1);
    SetHeaderWord(header, kContentSizeWord, headerWord6);
    // Word 0 changes for kind 1 only.
    if (kind == kMirroringKind)
        SetHeaderWord(header, kMirrorWord, headerWord6);
}
