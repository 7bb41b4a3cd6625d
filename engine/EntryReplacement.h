#pragma once

#include "AsciiCase.h"
#include "LodFormat.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>

// What a patch entry does to the archive entries it replaces. The rewrite
// applies it; the differ inverts it, so a patch it writes gives back the
// translated archive.

// An entry's 32-byte header is eight little-endian words.
inline constexpr int kHeaderWordCount = kEntryHeaderBytes / 4;
inline constexpr int kMirrorWord = 0;      // repeats word 6 where a patch entry of kind 1 set it
inline constexpr int kStoredSizeWord = 1;  // the payload's size as stored
inline constexpr int kContentSizeWord = 6; // the content's size; 0 when stored as it is

inline constexpr std::uint8_t kMirroringKind = 1; // the patch entries' kind that sets word 0 too

std::uint32_t HeaderWord(const std::uint8_t* header, int index);
void SetHeaderWord(std::uint8_t* header, int index, std::uint32_t value);

// The replaced entry's header takes the patch entry's words 1 and 6, and for
// kind 1 word 6 in word 0 too; its other words stay. A header here is the
// entry's 32 header bytes.
void ApplyPatchWords(std::uint8_t* header, std::uint8_t kind, std::uint32_t headerWord1, std::uint32_t headerWord6);

struct FoldedHash {
    std::size_t operator()(std::string_view text) const
    {
        // 64-bit FNV-1a even where std::size_t has 32 bits (the Windows build).
        std::uint64_t hash = 14695981039346656037ull;
        for (char c : text)
            hash = (hash ^ static_cast<unsigned char>(FoldAscii(c))) * 1099511628211ull;
        return static_cast<std::size_t>(hash);
    }
};

struct FoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const { return EqualsAsciiNoCase(a, b); }
};

// A patch entry replaces every archive entry of its name, the case of A to Z
// aside; the first patch entry of a name wins. Filled by emplace, which keeps
// the first value of a name.
template <class Value>
using FirstOfName = std::unordered_map<std::string_view, Value, FoldedHash, FoldedEqual>;
