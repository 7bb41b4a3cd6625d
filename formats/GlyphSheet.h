#pragma once

#include "BmpFile.h"
#include "GameFont.h"

#include <string>

// A font goes out as two files a translator edits: a glyph sheet and a text
// of metrics.
//
// The sheet is a grid of 16 x 16 cells, code 0x00 at the top left, 0x0F at
// the top right, 0xF0 at the bottom left. Between the cells runs a grid line
// one pixel wide. A cell is a label strip 7 pixels high, the code in hex,
// above a box of the line height's rows and a width of the widest glyph and 8
// pixels more (16 at least). A glyph's pixels are the first WIDTH columns of
// its box, in the font's own values as palette indices (0 no ink, 1 and 255
// the usual shades); the rest of the box is 0. The sheet's palette gives every
// index a colour of its own, so a sheet saved in true colour maps back.
//
// The metrics text has one line per setting, and one per code:
//   line-height 14
//   first 0x00
//   last 0xFF
//   0x41 1 7 1      (code, space before, width, space after, in pixels)
// with '#' beginning a comment.

IndexedPicture DrawGlyphSheet(const GameFont& font);
const Palette& GlyphSheetPalette();
std::string WriteFontMetrics(const GameFont& font, const std::string& sheetName);

// The font that the sheet and the metrics describe, with the rest of its
// head from original. The boxes are the sheet's: a line height raised in the
// metrics gives rows of no ink below them, which the sheet of the packed font
// then shows. False with problem naming what is wrong (a line of the metrics,
// a glyph wider than its box or with ink past its width or line height, a
// sheet of another layout) and faulty the file it is in.
enum class FontFile { Sheet, Metrics };
bool ReadGlyphSheet(const IndexedPicture& sheet, const std::string& metrics, const GameFont& original, GameFont& font,
                    std::string& problem, FontFile& faulty);
