#pragma once

#include "EntryKind.h"

#include <string>
#include <vector>

// The files a translator edits for an entry, by its kind: its content for a
// text or data, NAME.bmp for a picture, palette or sprite, NAME.bmp (glyph
// sheet) and NAME.txt (metrics) for a font.

struct EditedFile {
    std::string name; // the file's name: the entry's, with .bmp or .txt for pictures and fonts
    std::string bytes;
};

// The files of an entry whose kind is a picture, palette, sprite or font.
std::vector<EditedFile> FilesOfEntry(EntryKind kind, const std::string& name, const std::string& stored,
                                     LodVariant variant);

// What pack does with one file for an entry: the entry's new stored bytes,
// or unchanged when the file holds what the entry holds.
struct PackChoice {
    bool fromUtf8 = false; // a text in UTF-8 is converted to Windows-1250
    bool raw = false;      // the file is the entry as stored (extract --raw)
};

struct PackResult {
    bool ok = false;
    bool unchanged = false;
    std::string stored;     // the entry's new bytes, when changed
    std::string problem;    // when not ok: why the file cannot go in, and what to give
    std::string faultyFile; // when not ok: the file the problem is in, where not the one given (a font's other)
    std::string warning;    // when ok: what the user should know (a text that looks like UTF-8)
};

PackResult PackFile(EntryKind kind, const std::string& name, const std::string& stored, LodVariant variant,
                    bool spritesArchive, const std::string& path, const PackChoice& choice);

// The whole file, when it can be read and is below 4 GiB.
bool ReadWholeFile(const std::string& path, std::string& bytes);
