#pragma once

#include "CObject.h"

#include <commctrl.h>

// Owns one image list while it holds the handle, and destroys it on
// destruction. A list view without LVS_SHAREIMAGELISTS destroys the image
// lists it was given itself: Detach the handle before deleting an object whose
// list was handed to such a list view, so the list is destroyed exactly once.
class CImageList : public CObject {
    DECLARE_DYNAMIC(CImageList)
public:
    CImageList() = default;
    ~CImageList() override; // DeleteImageList

    HIMAGELIST m_hImageList = nullptr;

    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator HIMAGELIST() const { return m_hImageList; }

    // The permanent object for the handle, else a temporary (see CWnd); null for null.
    static CImageList* FromHandle(HIMAGELIST hImageList);

    // Loads bitmap nBitmapID of the resource module, cut into images cx pixels
    // wide; crMask is the transparent colour (ImageList_LoadImageA, IMAGE_BITMAP,
    // LR_DEFAULTCOLOR).
    BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
    BOOL Attach(HIMAGELIST hImageList);
    HIMAGELIST Detach();
    BOOL DeleteImageList(); // FALSE (and harmless) when empty
    int GetImageCount() const;
};
