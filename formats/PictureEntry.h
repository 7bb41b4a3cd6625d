#pragma once

#include "BmpFile.h"

#include <cstdint>
#include <string>

// The game's 8-bit pictures (icons, bitmaps and textures) and palettes, as an
// entry stores them: the name copy (16 bytes in MMVI archives, 64 in MMVIII),
// then the 32-byte picture header, the pixels, and 768 bytes of palette.
//
// The picture header (little-endian), from its first byte:
//   0  u32  pixels of the largest level: width * height
//   4  u32  size of the stored pixels (header word 1)
//   8  u16  width               10  u16  height
//  12  u16  log2 of the width   14  u16  log2 of the height
//  16  u16  width - 1           18  u16  height - 1
//  20  u16  palette number      22  u16  (the entry's own)
//  24  u32  size of the pixels inflated; 0 when stored as they are (word 6)
//  28  u32  flags
// The pixels are one zlib stream, or stored as they are: the picture's rows
// from the top, one palette index a byte, then for a texture each smaller
// level (half the width and height, down to four levels) the same way.
// The palette follows: 256 colours of red, green and blue.
//
// A palette entry has the same header with width, height and stored size 0,
// and then only its 768 bytes of colours.

// A picture entry: its largest level and its palette; levels is how many it
// stores. False when the bytes are no such entry.
bool DecodePictureEntry(const std::string& stored, std::uint32_t nameBytes, IndexedPicture& picture, int& levels);

// The entry that stores picture in place of the one stored: the same size,
// level count, compression and header words, but words 1 and 6 set to the
// new pixels; the smaller levels are rebuilt from picture. Empty with problem
// set when picture does not fit the entry.
std::string EncodePictureEntry(const std::string& stored, std::uint32_t nameBytes, const IndexedPicture& picture,
                               std::string& problem);

// A palette entry, shown as a 16 x 16 picture whose pixel i has colour i.
bool DecodePaletteEntry(const std::string& stored, std::uint32_t nameBytes, IndexedPicture& picture);
// The entry with the colours of a 16 x 16 picture, pixel i becoming colour i.
std::string EncodePaletteEntry(const std::string& stored, const BmpImage& image, std::string& problem);
