#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CEntryNameIndex;

// Which entries a file edited after 'lodpatch extract' stands for: the rule
// pack and build share.

bool IsFontName(const std::string& name);

// The entries a file names: those of its name, else those of its name less
// the suffix extract gave it (.bmp for a picture, palette, sprite or glyph
// sheet; .txt for a font's metrics).
std::vector<std::size_t> EntriesNamed(const CEntryNameIndex& names, const std::string& fileName);

// Whether two files (paths) are a font's glyph sheet and metrics, which both name it.
bool SameFont(const std::string& entryName, const std::string& a, const std::string& b);
