#pragma once

#include <windows.h>

#include <iosfwd>
#include <string>
#include <vector>

// What the progress window's step list shows, read through the list view's
// own messages: each row's text and its image, the row's state.
struct ProgressRow {
    std::string text;
    int image;
    bool operator==(const ProgressRow& other) const { return text == other.text && image == other.image; }
};

void PrintTo(const ProgressRow& row, std::ostream* out);

std::vector<ProgressRow> ProgressRowsOf(HWND progressWindow);

// The four rows' texts with these images.
std::vector<ProgressRow> RowsWithImages(const std::vector<int>& images);

std::string WindowTextOf(HWND window);
