#pragma once

#include "LodFormat.h"

#include <cstdint>
#include <string>

// What an entry holds, as the game reads it: the rule extract, pack and diff
// share, so that each entry goes out as a file of its kind and only a file of
// that kind comes back.
enum class EntryKind {
    Text,    // *.txt, *.str: Windows-1250 text, stored or compressed
    Data,    // any other content, stored or compressed: written as it is
    Picture, // an 8-bit picture with its palette (PictureEntry.h)
    Palette, // a palette entry, pal* (PictureEntry.h)
    Sprite,  // a sprite of a sprites archive (SpriteEntry.h)
    Font,    // *.fnt (GameFont.h)
    Stored,  // none of these: only its stored bytes can go out (--raw) and back
};

const char* KindName(EntryKind kind);
// The files extract writes for an entry of this kind: what pack takes back.
std::string WhatPackTakes(EntryKind kind, const std::string& name);

// The entry's kind from its stored bytes (name copy, header, payload).
EntryKind KindOf(const std::string& name, const std::string& stored, LodVariant variant, bool spritesArchive);

// The entry's content: its payload, inflated where its header says so. False
// when the payload is no zlib stream of the size its header gives.
bool ContentOf(const std::string& stored, LodVariant variant, std::string& content);

// The kind of an entry whose bytes are not looked into: text or data, by name.
EntryKind KindByName(const std::string& name);

// Entries larger than this are never pictures or fonts of the game.
constexpr std::uint32_t kLargestLookedInto = 64u << 20;
