#include "CImageList.h"

#include "CWinApp.h"
#include "CHandleBinding.h"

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
    return Attach(::ImageList_LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nBitmapID), cx, nGrow, crMask,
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
    HIMAGELIST hImageList = Detach();
    return hImageList ? ::ImageList_Destroy(hImageList) : FALSE;
}

int CImageList::GetImageCount() const
{
    return m_hImageList ? ::ImageList_GetImageCount(m_hImageList) : 0;
}
