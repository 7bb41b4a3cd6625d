/*
 * Turns a GameFont into an editable glyph sheet and metrics text, and turns the two back into a
 * font. DrawGlyphSheet and ReadGlyphSheet share one Grid geometry. The drawing side sizes it from
 * the font. The reading side works it back out from the sheet's own width and height, so a sheet
 * only round-trips if its size is unchanged. ReadGlyphSheet first parses the metrics over a copy
 * of the original font, then reads every box. Meanwhile it sets faulty to the file that the next
 * possible failure belongs to.
 */
#include "GlyphSheet.h"

#include "Cp1250.h"

#include <algorithm>
#include <cstdint>
#include <vector>
#include <cstdlib>
#include <cstdio>
#include <sstream>

namespace {

// Rows of each cell's label strip: a 5-row digit with one blank row above and below it.
constexpr std::uint32_t kLabelRows = 7;
constexpr std::uint8_t kInk = 252;   // the labels' digits
constexpr std::uint8_t kLabel = 253; // the label strip
constexpr std::uint8_t kGrid = 254;  // the lines between cells

// 3 x 5 digits 0 to F, a row of three bits per line.
constexpr std::uint8_t kDigits[16][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {7, 5, 7, 5, 5}, {6, 5, 6, 5, 6},
    {7, 4, 4, 4, 7}, {6, 5, 5, 5, 6}, {7, 4, 7, 4, 7}, {7, 4, 7, 4, 4},
};

// Geometry of the 16 x 16 cell layout. Each cell is its box plus one grid line to the right and
// below, and one more line closes the right and bottom edges.
struct Grid {
    std::uint32_t boxWidth = 0;
    std::uint32_t boxHeight = 0;
    std::uint32_t CellWidth() const { return boxWidth + 1; }
    std::uint32_t CellHeight() const { return kLabelRows + boxHeight + 1; }
    // Example: with a box 18 wide, cells are 19 wide and the sheet is 16 * 19 + 1 = 305 pixels.
    std::uint32_t Width() const { return 16 * CellWidth() + 1; }
    std::uint32_t Height() const { return 16 * CellHeight() + 1; }
    // The top left pixel of code c's box.
    std::uint32_t BoxX(unsigned c) const { return 1 + (c % 16) * CellWidth(); }
    // BoxY skips the label strip above the box.
    std::uint32_t BoxY(unsigned c) const { return 1 + (c / 16) * CellHeight() + kLabelRows; }
};

// A box is the widest drawn glyph plus 8, and at least 16. A widest glyph of 10 gives 18, and one
// of 5 gives 16.
Grid GridOf(const GameFont& font)
{
    std::int32_t widest = 0;
    for (unsigned c = font.First(); c <= font.Last(); ++c)
        widest = std::max(widest, font.metrics[c].width);
    return {std::max<std::uint32_t>(16, static_cast<std::uint32_t>(widest) + 8), font.LineHeight()};
}

// Fills the label strip over code c's box, then writes the high and low hex digits of c. Each
// digit starts 4 columns after the previous one and one pixel in from the strip's edge.
void DrawLabel(IndexedPicture& sheet, const Grid& grid, unsigned c)
{
    const std::uint32_t x0 = grid.BoxX(c), y0 = grid.BoxY(c) - kLabelRows;
    for (std::uint32_t y = 0; y < kLabelRows; ++y)
        for (std::uint32_t x = 0; x < grid.boxWidth; ++x)
            sheet.pixels[std::size_t{y0 + y} * sheet.width + x0 + x] = kLabel;
    for (int digit = 0; digit < 2; ++digit) {
        // Bit 4 of each row is the digit's leftmost column, which is why the mask is 4 >> x.
        const std::uint8_t* glyph = kDigits[digit == 0 ? c >> 4 : c & 15];
        for (std::uint32_t y = 0; y < 5; ++y)
            for (std::uint32_t x = 0; x < 3; ++x)
                if (glyph[y] & (4 >> x))
                    sheet.pixels[std::size_t{y0 + 1 + y} * sheet.width + x0 + 1 + 4 * digit + x] = kInk;
    }
}

bool Fail(std::string& problem, const std::string& text)
{
    problem = text;
    return false;
}

// Always "0x" and two uppercase hex digits for codes up to 0xFF, which fits the 8-byte buffer.
std::string Hex2(unsigned c)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", c);
    return text;
}

// A whole number of the text, within a 32-bit integer's range.
bool ParseNumber(const std::string& word, long long& value)
{
    // strtoll with base 0 accepts decimal, a leading 0x for hex, and a leading 0 for octal. The
    // word only counts as a number if all of it is consumed.
    char* end = nullptr;
    value = std::strtoll(word.c_str(), &end, 0);
    return !word.empty() && *end == '\0' && value >= INT32_MIN && value <= INT32_MAX;
}

// The settings and metrics of the text; false with problem naming the line.
bool ParseMetrics(const std::string& text, GameFont& font, unsigned& first, unsigned& last, unsigned& lineHeight,
                  std::string& problem)
{
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // Everything from '#' on is dropped, and a line left with no words is skipped.
        std::istringstream words(line.substr(0, line.find('#')));
        std::vector<std::string> fields;
        for (std::string word; words >> word;)
            fields.push_back(word);
        if (fields.empty())
            continue;
        long long values[3] = {};
        // Lines of more than four words fail at once. The loop parses the words after the key into
        // values, in order, stopping at the first word that is not a number.
        bool numbers = fields.size() <= 4;
        for (std::size_t k = 1; k < fields.size() && numbers; ++k)
            numbers = ParseNumber(fields[k], values[k - 1]);
        long long code = -1;
        const std::string& key = fields[0];
        // A setting is exactly a key and one number from 0 to 255. line-height also needs a value
        // above 0.
        const bool setting = fields.size() == 2 && numbers && values[0] >= 0 && values[0] <= 255;
        // A metrics line is a code from 0 to 255 followed by three numbers. The code is parsed
        // like the values, so "65" and "0x41" name the same glyph. A repeated code or setting
        // keeps its last value, and anything not given keeps the value it came in with.
        if (fields.size() == 4 && numbers && ParseNumber(key, code) && code >= 0 && code <= 255)
            font.metrics[code] = {static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1]),
                                  static_cast<std::int32_t>(values[2])};
        else if (key == "first" && setting)
            first = static_cast<unsigned>(values[0]);
        else if (key == "last" && setting)
            last = static_cast<unsigned>(values[0]);
        else if (key == "line-height" && setting && values[0] > 0)
            lineHeight = static_cast<unsigned>(values[0]);
        else
            return Fail(problem, "line " + std::to_string(number) +
                                     " is none of \"line-height N\" (1 to 255), \"first 0xNN\", \"last 0xNN\" or "
                                     "\"0xNN BEFORE WIDTH AFTER\"");
    }
    // The range is checked only after all lines are read, so first and last can appear in any
    // order.
    if (first > last)
        return Fail(problem, "its first code is past its last");
    return true;
}

} // namespace

const Palette& GlyphSheetPalette()
{
    // Every index gets a ramp colour whose green is 128, and the six overrides below all have
    // other greens. Each index therefore has a colour of its own, and a true-colour copy of the
    // sheet maps back to its indices.
    static const Palette palette = [] {
        Palette colours{};
        for (int c = 0; c < 256; ++c) {
            colours[3 * c] = static_cast<std::uint8_t>(c);
            colours[3 * c + 1] = 128;
            colours[3 * c + 2] = static_cast<std::uint8_t>(255 - c);
        }
        const auto set = [&colours](int c, int r, int g, int b) {
            colours[3 * c] = static_cast<std::uint8_t>(r);
            colours[3 * c + 1] = static_cast<std::uint8_t>(g);
            colours[3 * c + 2] = static_cast<std::uint8_t>(b);
        };
        set(0, 255, 255, 255); // no ink: white
        set(1, 96, 96, 96);    // the font's shadow
        set(255, 0, 0, 0);     // the font's ink
        set(kInk, 200, 0, 0);
        set(kLabel, 235, 235, 235);
        set(kGrid, 150, 190, 230);
        return colours;
    }();
    return palette;
}

IndexedPicture DrawGlyphSheet(const GameFont& font)
{
    const Grid grid = GridOf(font);
    IndexedPicture sheet;
    sheet.width = grid.Width();
    sheet.height = grid.Height();
    sheet.palette = GlyphSheetPalette();
    // The sheet starts as grid colour everywhere, so only labels and boxes need drawing over it.
    sheet.pixels.assign(std::size_t{sheet.width} * sheet.height, kGrid);
    for (unsigned c = 0; c < 256; ++c) {
        DrawLabel(sheet, grid, c);
        // A code outside the range draws a box of all 0. A drawn glyph fills the first width
        // columns of its box from its width x line height bytes. This relies on width fitting the
        // box, which GridOf's extra 8 pixels give.
        const std::uint32_t width = c >= font.First() && c <= font.Last() ? font.metrics[c].width : 0;
        for (std::uint32_t y = 0; y < grid.boxHeight; ++y)
            for (std::uint32_t x = 0; x < grid.boxWidth; ++x)
                sheet.pixels[std::size_t{grid.BoxY(c) + y} * sheet.width + grid.BoxX(c) + x] =
                    x < width ? static_cast<std::uint8_t>(font.glyphs[c][std::size_t{y} * width + x]) : 0;
    }
    return sheet;
}

std::string WriteFontMetrics(const GameFont& font, const std::string& sheetName)
{
    std::string text =
        "# The metrics of each glyph of this font, in pixels: its code, the space\n"
        "# before it, its width and the space after it. Its pixels are the first\n"
        "# WIDTH columns of its box in " +
        sheetName +
        "; codes from first to last are drawn.\n"
        "line-height " +
        std::to_string(font.LineHeight()) + "\nfirst " + Hex2(font.First()) + "\nlast " + Hex2(font.Last()) + "\n";
    // Every code gets a line, in or out of the range, so the metrics of undrawn codes survive a
    // round trip.
    for (unsigned c = 0; c < 256; ++c) {
        const GlyphMetrics& glyph = font.metrics[c];
        text += Hex2(c) + " " + std::to_string(glyph.before) + " " + std::to_string(glyph.width) + " " +
                std::to_string(glyph.after);
        // Control codes below 0x20, 0x7F and the five codes listed get no character comment. The
        // others show the character that code stands for in code page 1250.
        if (c >= 0x20 && c != 0x7F && c != 0x98 && c != 0x81 && c != 0x83 && c != 0x88 && c != 0x90)
            text += "  # " + Cp1250ToUtf8(std::string(1, static_cast<char>(c)));
        text += "\n";
    }
    return text;
}

bool ReadGlyphSheet(const IndexedPicture& sheet, const std::string& metrics, const GameFont& original, GameFont& font,
                    std::string& problem, FontFile& faulty)
{
    // Starting from the original keeps the head bytes and metrics that the text leaves out.
    font = original;
    unsigned first = original.First(), last = original.Last(), lineHeight = original.LineHeight();
    faulty = FontFile::Metrics;
    if (!ParseMetrics(metrics, font, first, last, lineHeight, problem))
        return false;
    // Written before the sheet is read, so Grid checks and pixel reads below use the new range and
    // line height.
    font.SetRange(first, last, lineHeight);
    // The boxes are the sheet's own: a line height changed in the metrics
    // reads rows past them as no ink.
    faulty = FontFile::Sheet;
    Grid grid;
    // Inverts Grid::Width and Grid::Height: a sheet 305 x 353 gives a box of 304 / 16 - 1 = 18
    // columns and 352 / 16 - 1 - 7 = 14 rows. A size that does not divide this way gives 0 and
    // fails.
    grid.boxWidth = sheet.width > 17 && (sheet.width - 1) % 16 == 0 ? (sheet.width - 1) / 16 - 1 : 0;
    grid.boxHeight = sheet.height > 16 * (kLabelRows + 2) && (sheet.height - 1) % 16 == 0
                         ? (sheet.height - 1) / 16 - 1 - kLabelRows
                         : 0;
    if (grid.boxWidth == 0 || grid.boxHeight == 0)
        return Fail(problem, "the glyph sheet is not 16 x 16 cells as 'lodpatch extract' draws them");
    for (unsigned c = 0; c < 256; ++c) {
        const bool drawn = c >= first && c <= last;
        // Width problems are blamed on the metrics, and ink problems on the sheet.
        faulty = FontFile::Metrics;
        if (drawn && font.metrics[c].width < 0)
            return Fail(problem, "glyph " + Hex2(c) + " has a width below 0");
        const std::uint32_t width = drawn ? static_cast<std::uint32_t>(font.metrics[c].width) : 0;
        if (width > grid.boxWidth)
            return Fail(problem, "glyph " + Hex2(c) + " is " + std::to_string(width) +
                                     " pixels wide, wider than its box (" + std::to_string(grid.boxWidth) +
                                     " pixels); for a wider box, pack it at most " + std::to_string(grid.boxWidth) +
                                     " wide and extract the packed font again: each box is 8 pixels wider than the "
                                     "widest glyph");
        faulty = FontFile::Sheet;
        std::string pixels;
        // Rows past the box read as 0. A line height raised from 14 to 16 adds two rows of no ink,
        // while one lowered to 12 needs rows 12 and 13 of a drawn glyph's box to be empty.
        for (std::uint32_t y = 0; y < std::max(grid.boxHeight, lineHeight); ++y)
            for (std::uint32_t x = 0; x < grid.boxWidth; ++x) {
                const std::uint8_t value =
                    y < grid.boxHeight ? sheet.pixels[std::size_t{grid.BoxY(c) + y} * sheet.width + grid.BoxX(c) + x]
                                       : 0;
                // Only the width x line height corner is kept. Ink elsewhere fails for drawn codes
                // and is ignored for codes outside the range.
                if (x < width && y < lineHeight)
                    pixels += static_cast<char>(value);
                else if (value != 0 && drawn && x >= width)
                    return Fail(problem, "glyph " + Hex2(c) + " has ink in column " + std::to_string(x) +
                                             " of its box, past its width of " + std::to_string(width) +
                                             "; widen it in the metrics or clear that ink");
                else if (value != 0 && drawn)
                    return Fail(problem, "glyph " + Hex2(c) + " has ink in row " + std::to_string(y) +
                                             " of its box, below the line height of " + std::to_string(lineHeight) +
                                             "; raise the line height in the metrics or clear that ink");
            }
        // Undrawn codes are left with empty glyphs, matching what EncodeFont expects.
        font.glyphs[c] = drawn ? pixels : std::string();
    }
    return true;
}
