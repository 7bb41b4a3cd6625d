#pragma once

#include "CWnd.h"

#include <commctrl.h>

class CImageList;

// A list view control ("SysListView32").
class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    int InsertItem(const LVITEMA* pItem); // the new item's index, -1 on failure
    int InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    BOOL GetItem(LVITEMA* pItem) const;
    CString GetItemText(int nItem, int nSubItem) const;
    int GetItemCount() const;
    // Gives the previous list of that kind (a temporary object unless one holds it), or null.
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    CImageList* GetImageList(int nImageListType) const;
};
