#pragma once

#include "CObject.h"

// Owns one GDI object. While it holds a handle, the handle is entered in the
// thread's map of permanent GDI objects, so FromHandle (as in the previous
// palette that CDC::SelectPalette gives back) finds this object.
class CGdiObject : public CObject {
    DECLARE_DYNAMIC(CGdiObject)
public:
    CGdiObject() = default;
    ~CGdiObject() override; // DeleteObject

    HGDIOBJ m_hObject = nullptr;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }

    // The permanent object for the handle, else a temporary (see CWnd); null for null.
    static CGdiObject* FromHandle(HGDIOBJ hObject);

    BOOL Attach(HGDIOBJ hObject); // FALSE for a null handle
    HGDIOBJ Detach();
    // Deletes the object and forgets the handle; FALSE (and harmless) when empty.
    BOOL DeleteObject();
};
