#pragma once

#include <windows.h>

class CGdiObject;

// Selects a GDI object into a context for the life of the selection and puts
// the previous one back.
class CObjectSelection {
public:
    CObjectSelection(HDC hDC, HGDIOBJ hObject);
    CObjectSelection(HDC hDC, const CGdiObject& object);
    ~CObjectSelection();
    CObjectSelection(const CObjectSelection&) = delete;
    CObjectSelection& operator=(const CObjectSelection&) = delete;

    HGDIOBJ Previous() const { return m_hPrevious; }

private:
    HDC m_hDC;
    HGDIOBJ m_hPrevious;
};
