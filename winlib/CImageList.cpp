#include "CImageList.h"

#include "CWinApp.h"
#include "ThreadState.h"

IMPLEMENT_DYNAMIC(CImageList, CObject)

namespace {

CImageList* MakeTemporaryImageList(HIMAGELIST hImageList)
{
    CImageList* list = new CImageList;
    list->m_hImageList = hImageList;
    return list;
}

void ReleaseTemporaryImageList(CThreadState& state, CObject* object)
{
    CImageList* list = static_cast<CImageList*>(object);
    state.m_imageLists.RemoveTemporary(list->m_hImageList, list);
    list->m_hImageList = nullptr; // not ours to destroy
    delete list;
}

} // namespace

CImageList::~CImageList() { DeleteImageList(); }

CImageList* CImageList::FromHandle(HIMAGELIST hImageList)
{
    return PermanentOrTemporary(&CThreadState::m_imageLists, hImageList, &MakeTemporaryImageList,
                                &ReleaseTemporaryImageList);
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    return Attach(::ImageList_LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nBitmapID), cx, nGrow, crMask,
                                         IMAGE_BITMAP, LR_DEFAULTCOLOR));
}

BOOL CImageList::Attach(HIMAGELIST hImageList)
{
    if (!hImageList || m_hImageList) {
        return FALSE;
    }
    if (CThreadState* state = ThreadState()) {
        state->m_imageLists.SetPermanent(hImageList, this);
    }
    m_hImageList = hImageList;
    return TRUE;
}

HIMAGELIST CImageList::Detach()
{
    HIMAGELIST hImageList = m_hImageList;
    if (hImageList) {
        if (CThreadState* state = ThreadState()) {
            state->m_imageLists.RemovePermanent(hImageList, this);
        }
    }
    m_hImageList = nullptr;
    return hImageList;
}

BOOL CImageList::DeleteImageList()
{
    HIMAGELIST hImageList = Detach();
    return hImageList ? ::ImageList_Destroy(hImageList) : FALSE;
}

int CImageList::GetImageCount() const { return m_hImageList ? ::ImageList_GetImageCount(m_hImageList) : 0; }
