#pragma once

#include "BmpFile.h"

#include <cstdint>
#include <string>

// A sprite of the game, as an entry of an MMVI archive stores it (its first 12
// bytes overlap the archive's 16-byte name copy), little-endian:
//    0  the name, 12 bytes          12  u32  size of the stored pixels
//   16  u16  width                  18  u16  height
//   20  u16  palette number (a palette entry of the bitmaps archive)
//   22  u16 x3  (the sprite's own)  28  u32  size of the pixels inflated; 0 when stored as they are
//   32  height x {i16 first column, i16 last column, u32 offset}: a line table,
//       a row from the top each; first column -1 for a row of no pixels
//   32 + 8 x height  the pixels, one zlib stream (or stored as they are): each
//       row's pixels from its first to its last column, at its offset.
// Index 0 is transparent: pixels outside a row's columns are 0.

inline constexpr std::size_t kSpriteHeadBytes = 32;

// The sprite's pixels; its palette is a grey ramp (index i the grey i), since
// its colours live in another archive.
bool DecodeSpriteEntry(const std::string& stored, IndexedPicture& picture);
const Palette& SpriteGreys();

// The entry storing picture in place of the one stored: the same size,
// palette number and own words; each row from its first to its last pixel
// that is not 0. Empty with problem set when picture does not fit the entry.
std::string EncodeSpriteEntry(const std::string& stored, const IndexedPicture& picture, std::string& problem);
