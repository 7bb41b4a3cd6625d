#pragma once

#include "ReadResult.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class CFileStream;

// MMVI and MMVIII are the archives the installer rewrites. GameMMVI (the
// game's games.lod, its maps) and MMVII (save games) have MMVI's directory,
// but their entries are files as they are, with no name copy or header: only
// ReadAnyLodVariant gives them, for the tools that look into archives.
enum class LodVariant : int { MMVI = 0, MMVIII = 1, GameMMVI = 2, MMVII = 3 };

inline constexpr std::uint32_t kLodHeadBytes = 272;
inline constexpr std::uint32_t kLodDirectoryStart = 288; // entry offsets count from here
inline constexpr std::uint32_t kEntryHeaderBytes = 32;

struct LodLayout {
    std::uint32_t nameBytes;   // name field and name copy
    std::uint32_t recordBytes; // directory record
    std::uint32_t prefixBytes; // name copy and entry header
};

constexpr LodLayout LayoutOf(LodVariant variant)
{
    if (variant == LodVariant::MMVIII)
        return {64, 76, 96};
    return variant == LodVariant::MMVI ? LodLayout{16, 32, 48} : LodLayout{16, 32, 0};
}

// Whether the directory records carry word 4 (all but MMVIII's).
constexpr bool HasWord4(LodVariant variant)
{
    return LayoutOf(variant).recordBytes == 32;
}

// The version text: "MMVI", "MMVIII", "GameMMVI" or "MMVII".
const char* LodVariantName(LodVariant variant);

// The four words at 272 to 287.
struct LodHead {
    std::uint32_t directoryOffset = 0;
    std::uint32_t contentSize = 0;
    std::uint32_t headWord3 = 0;
    std::uint32_t entryCount = 0;
};

struct LodEntry {
    std::array<char, 64> name{}; // the name field as read: 64 or 16 bytes
    std::uint32_t offset = 0;    // from byte 288
    std::uint32_t size = 0;      // name copy, header and payload
    std::uint32_t payloadSize = 0;
    std::uint32_t word3 = 0;
    std::uint32_t word4 = 0; // MMVI only
    std::int32_t patchIndex = -1;

    // The name field as a text: up to its first NUL, or the whole field.
    std::string_view NameText(LodVariant variant) const;
};

// MMVI or MMVIII: the archives the installer and apply rewrite.
std::optional<LodVariant> ReadLodVariant(CFileStream& stream);
// Any variant whose layout is known, for reading only.
std::optional<LodVariant> ReadAnyLodVariant(CFileStream& stream);
ReadResult ReadLodHead(CFileStream& stream, LodHead& head);

// Reads the directory and refuses an archive that the rewrite could not copy
// faithfully: a directory anywhere but at 288, records or entry data beyond the
// end of the file, an entry shorter than its prefix.
ReadResult ReadLodDirectory(CFileStream& stream, const LodHead& head, LodVariant variant,
                            std::vector<LodEntry>& entries);

// The head, then the directory: what every reader of a whole archive reads.
ReadResult ReadLodIndex(CFileStream& stream, LodVariant variant, LodHead& head, std::vector<LodEntry>& entries);

// Leaves the stream at the entry's first payload byte. An entry without a
// prefix (GameMMVI, MMVII) gives a header of zeros and leaves nameCopy as it was.
ReadResult ReadEntryPrefix(CFileStream& stream, const LodEntry& entry, LodVariant variant, std::uint8_t* nameCopy,
                           std::uint8_t (&header)[kEntryHeaderBytes]);

bool WriteLodHead(CFileStream& out, const std::uint8_t (&headBytes)[kLodHeadBytes], const LodHead& head);
bool WriteLodRecord(CFileStream& out, const LodEntry& entry, std::uint32_t offset, std::uint32_t size,
                    LodVariant variant);
