/*
 * Wraps one GDI handle through the shared handle binding over the thread's GDI object map; Attach
 * is not exclusive, so a later object attaching the same handle takes over its permanent entry.
 */
#include "CGdiObject.h"

#include "CHandleBinding.h"

IMPLEMENT_DYNAMIC(CGdiObject, CObject)

namespace {

using GdiObjectBinding = CHandleBinding<&CThreadState::m_gdiObjects, &CGdiObject::m_hObject>;

} // namespace

CGdiObject::~CGdiObject()
{
    DeleteObject();
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject)
{
    return GdiObjectBinding::FromHandle(hObject);
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    return GdiObjectBinding::Attach(*this, hObject, false);
}

HGDIOBJ CGdiObject::Detach()
{
    return GdiObjectBinding::Detach(*this);
}

BOOL CGdiObject::DeleteObject()
{
    HGDIOBJ hObject = Detach();
    return hObject ? ::DeleteObject(hObject) : FALSE;
}
