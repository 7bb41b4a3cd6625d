#include "ProgressRows.h"

#include "Texts.h"
#include "resource.h"

#include <commctrl.h>

#include <ostream>

std::vector<ProgressRow> ProgressRowsOf(HWND progressWindow)
{
    const HWND list = ::GetDlgItem(progressWindow, IDC_STEP_LIST);
    const int count = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    std::vector<ProgressRow> rows;
    for (int row = 0; row < count; ++row) {
        char text[256] = {};
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = row;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        ::SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        rows.push_back({text, item.iImage});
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
    char text[1024] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

void PrintTo(const ProgressRow& row, std::ostream* out)
{
    *out << "{\"" << row.text << "\", " << row.image << "}";
}
