/*
 * Binds a dialog control to its wrapper object during data exchange, subclassing the control only
 * while the object has no window yet.
 */
#include "CDataExchange.h"

#include "CWnd.h"

#include <cassert>

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (!rControl.m_hWnd) {
        rControl.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd);
        assert(rControl.m_hWnd && "DDX_Control: the dialog has no such control, or another object holds it");
    }
}
