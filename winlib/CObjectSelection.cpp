/*
 * Selects a GDI object into a device context for the life of the scope and selects the previous
 * object back when the scope ends.
 */
#include "CObjectSelection.h"

#include "CGdiObject.h"

CObjectSelection::CObjectSelection(HDC hDC, HGDIOBJ hObject)
    : m_hDC(hDC), m_hPrevious(hObject ? ::SelectObject(hDC, hObject) : nullptr)
{
}

CObjectSelection::CObjectSelection(HDC hDC, const CGdiObject& object) : CObjectSelection(hDC, object.m_hObject) {}

CObjectSelection::~CObjectSelection()
{
    if (m_hPrevious) {
        ::SelectObject(m_hDC, m_hPrevious);
    }
}
