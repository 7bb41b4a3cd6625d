#pragma once

#include "ReadResult.h"

#include <cstdint>
#include <string>
#include <vector>

class CFileStream;

// One replacement entry of a patch section. The payload stays in the patch
// file, at dataOffset.
struct PatchEntry {
    std::uint8_t kind = 0;
    std::string name;
    std::uint32_t headerWord1 = 0;
    std::uint32_t headerWord6 = 0;
    std::uint32_t dataLength = 0;
    std::uint16_t extra1 = 0; // only for kind 1
    std::uint16_t extra2 = 0; // only for kind 1
    std::uint64_t dataOffset = 0;
};

// One archive section of the patch file; only one is in memory at a time.
struct PatchSection {
    std::string archiveName;
    std::vector<PatchEntry> entries;
    std::uint64_t nextSectionOffset = 0;
};

inline constexpr std::uint32_t kFirstSectionOffset = 36;
inline constexpr char kPatchMagic[] = "NaVU Patch Might&Magic VIII";

// A counted string: one length byte, then that many bytes; the text ends at
// the first NUL among them. The buffer always receives a terminated text.
ReadResult ReadCountedString(CFileStream& stream, char (&buffer)[260]);

// Reads the 32-byte magic field at the current position (the start).
ReadResult CheckPatchMagic(CFileStream& stream);
ReadResult ReadSectionCount(CFileStream& stream, std::uint32_t& count);
ReadResult ReadSectionName(CFileStream& stream, std::uint64_t position, std::string& name);

// Reads the entries that follow the section name. Refused when the file ends
// before the counts and lengths say, so that nothing is built from values the
// file does not hold.
ReadResult ReadSectionEntries(CFileStream& stream, PatchSection& section);

ReadResult ReadPayload(CFileStream& stream, const PatchEntry& entry, std::vector<std::uint8_t>& buffer);
