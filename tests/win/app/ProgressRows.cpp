/*
 * Reads what the progress window's step list shows and builds the rows a test expects.
 * ProgressRowsOf queries the list view row by row through its wide messages, and RowsWithImages
 * pairs the step texts with chosen images. Texts become std::string through TextOfWide.
 */
#include "ProgressRows.h"

#include "Texts.h"
#include "WideText.h"
#include "resource.h"

#include <commctrl.h>

#include <ostream>

std::vector<ProgressRow> ProgressRowsOf(HWND progressWindow)
{
    const HWND list = ::GetDlgItem(progressWindow, IDC_STEP_LIST);
    const int count = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    std::vector<ProgressRow> rows;
    for (int row = 0; row < count; ++row) {
        // Wide: the rows as the program wrote them, whatever the code page.
        wchar_t text[256] = {};
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = row;
        item.pszText = text;
        // Includes the terminating null, so a longer row text is cut to 255 characters.
        item.cchTextMax = 256;
        ::SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        rows.push_back({TextOfWide(text), item.iImage});
    }
    return rows;
}

std::vector<ProgressRow> RowsWithImages(const std::vector<int>& images)
{
    std::vector<ProgressRow> rows;
    for (std::size_t row = 0; row < images.size(); ++row)
        rows.push_back({texts::kStepRows[row], images[row]});
    return rows;
}

std::string WindowTextOf(HWND window)
{
    wchar_t text[1024] = {};
    ::GetWindowTextW(window, text, 1024);
    return TextOfWide(text);
}

void PrintTo(const ProgressRow& row, std::ostream* out)
{
    *out << "{\"" << row.text << "\", " << row.image << "}";
}
