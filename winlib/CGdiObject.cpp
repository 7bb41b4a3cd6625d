#include "CGdiObject.h"

#include "ThreadState.h"

IMPLEMENT_DYNAMIC(CGdiObject, CObject)

namespace {

CGdiObject* MakeTemporaryGdiObject(HGDIOBJ hObject)
{
    CGdiObject* object = new CGdiObject;
    object->m_hObject = hObject;
    return object;
}

void ReleaseTemporaryGdiObject(CThreadState& state, CObject* object)
{
    CGdiObject* gdiObject = static_cast<CGdiObject*>(object);
    state.m_gdiObjects.RemoveTemporary(gdiObject->m_hObject, gdiObject);
    gdiObject->m_hObject = nullptr; // not ours to delete
    delete gdiObject;
}

} // namespace

CGdiObject::~CGdiObject() { DeleteObject(); }

CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject)
{
    return PermanentOrTemporary(&CThreadState::m_gdiObjects, hObject, &MakeTemporaryGdiObject,
                                &ReleaseTemporaryGdiObject);
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    if (!hObject) {
        return FALSE;
    }
    if (CThreadState* state = ThreadState()) {
        state->m_gdiObjects.SetPermanent(hObject, this);
    }
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ hObject = m_hObject;
    if (hObject) {
        if (CThreadState* state = ThreadState()) {
            state->m_gdiObjects.RemovePermanent(hObject, this);
        }
    }
    m_hObject = nullptr;
    return hObject;
}

BOOL CGdiObject::DeleteObject()
{
    HGDIOBJ hObject = Detach();
    return hObject ? ::DeleteObject(hObject) : FALSE;
}
