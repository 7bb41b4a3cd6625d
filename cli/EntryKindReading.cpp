/*
 * Finds an entry's kind in an open archive. It reads the entry whole when it is small enough, and
 * otherwise falls back on the entry's name.
 */
#include "EntryKindReading.h"

#include "ArchiveReader.h"
#include "AsciiCase.h"

bool IsSpritesArchive(CArchiveReader& archive)
{
    std::uint8_t head[kLodHeadBytes];
    if (!archive.ReadHeadBytes(head))
        return false;
    // The head's first folder record names the archive's kind at byte 256.
    const std::string kind(reinterpret_cast<const char*>(head) + 256, 7);
    // Seven bytes are compared without case, so a head naming "sprites08" matches.
    return FoldedAscii(kind) == "sprites";
}

bool ReadStored(CArchiveReader& archive, const LodEntry& entry, std::string& stored)
{
    return entry.size <= kLargestLookedInto && archive.ReadStored(entry, stored);
}

EntryKind ReadKind(CArchiveReader& archive, const LodEntry& entry, bool spritesArchive, std::string& stored)
{
    if (!ReadStored(archive, entry, stored)) {
        // Cleared so the caller sees no bytes from a failed or refused read.
        stored.clear();
        return KindByName(archive.NameOf(entry));
    }
    return KindOf(archive.NameOf(entry), stored, archive.Variant(), spritesArchive);
}
