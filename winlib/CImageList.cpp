/*
 * Wraps one image list through the thread's image-list handle map. Each common-controls function
 * is resolved once into a function-local static (AFX_SYSTEM_PROC). A null pointer is treated as
 * failure, so the call gives FALSE or 0.
 */
#include "CImageList.h"

#include "CHandleBinding.h"
#include "CSystemDll.h"
#include "CWinApp.h"

IMPLEMENT_DYNAMIC(CImageList, CObject)

namespace {

using ImageListBinding = CHandleBinding<&CThreadState::m_imageLists, &CImageList::m_hImageList>;

} // namespace

CImageList::~CImageList()
{
    DeleteImageList();
}

CImageList* CImageList::FromHandle(HIMAGELIST hImageList)
{
    return ImageListBinding::FromHandle(hImageList);
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    static const auto loadImage = AFX_SYSTEM_PROC(ComCtl32, ImageList_LoadImageA);
    // Attach rejects a null handle, so a failed load makes Create return FALSE.
    return loadImage && Attach(loadImage(AfxGetResourceHandle(), MAKEINTRESOURCEA(nBitmapID), cx, nGrow, crMask,
                                         IMAGE_BITMAP, LR_DEFAULTCOLOR));
}

BOOL CImageList::Attach(HIMAGELIST hImageList)
{
    return ImageListBinding::Attach(*this, hImageList, false);
}

HIMAGELIST CImageList::Detach()
{
    return ImageListBinding::Detach(*this);
}

BOOL CImageList::DeleteImageList()
{
    static const auto destroy = AFX_SYSTEM_PROC(ComCtl32, ImageList_Destroy);
    // Detaching first takes this object out of the map before the list is destroyed; an empty
    // object returns FALSE without calling destroy.
    HIMAGELIST hImageList = Detach();
    return hImageList && destroy ? destroy(hImageList) : FALSE;
}

int CImageList::GetImageCount() const
{
    static const auto getImageCount = AFX_SYSTEM_PROC(ComCtl32, ImageList_GetImageCount);
    // An empty object, or an unresolved function, gives a count of 0.
    return m_hImageList && getImageCount ? getImageCount(m_hImageList) : 0;
}
