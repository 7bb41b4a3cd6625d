/*
 * Sends list-view messages to m_hWnd. Text set by the LPCSTR overload or read back goes through
 * the wide messages, converted by WideOfText and TextOfWide; the LVITEMA overloads pass the
 * caller's structure on unchanged. Returned image lists come from CImageList::FromHandle, so they
 * are temporaries unless an object holds that handle.
 */
#include "CListCtrl.h"

#include "CImageList.h"
#include "WideText.h"

#include <string>

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

int CListCtrl::InsertItem(const LVITEMA* pItem)
{
    return static_cast<int>(::SendMessageA(m_hWnd, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(pItem)));
}

int CListCtrl::InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                          LPARAM lParam)
{
    // The wide message: the row shows every letter of the text, whatever the
    // system's code page.
    std::wstring text = WideOfText(lpszItem ? lpszItem : "");
    LVITEMW item{};
    item.mask = nMask;
    item.iItem = nItem;
    // pszText points into text, which lives until SendMessageA has returned.
    item.pszText = lpszItem ? text.data() : nullptr;
    item.state = nState;
    item.stateMask = nStateMask;
    item.iImage = nImage;
    item.lParam = lParam;
    return static_cast<int>(::SendMessageA(m_hWnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::DeleteItem(int nItem)
{
    return static_cast<BOOL>(::SendMessageA(m_hWnd, LVM_DELETEITEM, static_cast<WPARAM>(nItem), 0));
}

BOOL CListCtrl::DeleteAllItems()
{
    return static_cast<BOOL>(::SendMessageA(m_hWnd, LVM_DELETEALLITEMS, 0, 0));
}

BOOL CListCtrl::GetItem(LVITEMA* pItem) const
{
    return static_cast<BOOL>(::SendMessageA(m_hWnd, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(pItem)));
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    // LVM_GETITEMTEXT gives the length copied; a full buffer may mean a longer text.
    for (int size = 256;; size *= 2) {
        std::wstring buffer(static_cast<size_t>(size), L'\0');
        LVITEMW item{};
        item.iSubItem = nSubItem;
        item.pszText = buffer.data();
        item.cchTextMax = size;
        int length = static_cast<int>(
            ::SendMessageA(m_hWnd, LVM_GETITEMTEXTW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
        if (length < size - 1 || size >= 65536) {
            // The returned length, not a terminator, bounds the text taken from the buffer.
            return CString(TextOfWide(std::wstring(item.pszText, static_cast<size_t>(length))));
        }
    }
}

int CListCtrl::GetItemCount() const
{
    return static_cast<int>(::SendMessageA(m_hWnd, LVM_GETITEMCOUNT, 0, 0));
}

CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType)
{
    LRESULT previous = ::SendMessageA(m_hWnd, LVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
                                      reinterpret_cast<LPARAM>(pImageList ? pImageList->m_hImageList : nullptr));
    // A null previous handle gives null from FromHandle.
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(previous));
}

CImageList* CListCtrl::GetImageList(int nImageListType) const
{
    LRESULT list = ::SendMessageA(m_hWnd, LVM_GETIMAGELIST, static_cast<WPARAM>(nImageListType), 0);
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(list));
}
