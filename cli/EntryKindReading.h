#pragma once

#include "EntryKind.h"

#include <string>

class CArchiveReader;
struct LodEntry;

// An entry's kind (EntryKind.h) read out of an open archive.

// Whether the archive's head names it a sprites archive ("sprites08").
bool IsSpritesArchive(CArchiveReader& archive);

// Reads the entry as stored; false when it cannot be read or is larger than
// any entry whose kind is looked into (it then counts as Data or Stored).
bool ReadStored(CArchiveReader& archive, const LodEntry& entry, std::string& stored);

// The entry's kind, reading it; stored holds it when it could be read.
EntryKind ReadKind(CArchiveReader& archive, const LodEntry& entry, bool spritesArchive, std::string& stored);
