#include <windows.h>

#include "ReadmeDlg.h"

#include "CWinApp.h"
#include "OleControlContainer.h"
#include "resource.h"

#include "FileBesideProgram.h"

BEGIN_MESSAGE_MAP(CReadmeDlg, CDialog)
    ON_WM_WINDOWPOSCHANGED()
END_MESSAGE_MAP()

CReadmeDlg::CReadmeDlg(CWnd* pParent) : CDialog(IDD_README_DIALOG, pParent)
{
    // The template holds the browser control: the dialogs need our container
    // from here on (start-up only asks for containment).
    AfxEnableControlContainer(&COleControlContainer::Instance());
}

CReadmeDlg::~CReadmeDlg() = default;

void CReadmeDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_BROWSER, m_browser);
}

BOOL CReadmeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    // No escaping and no separator conversion: the browser takes the path as
    // Windows spells it.
    CString address = CString("file://") + FileBesideProgram("readme.htm").c_str();
    m_browser.Navigate(address, nullptr, nullptr, nullptr, nullptr);
    return TRUE;
}

void CReadmeDlg::OnWindowPosChanged(WINDOWPOS* lpwndpos)
{
    CDialog::OnWindowPosChanged(lpwndpos);
    if (!m_browser.m_hWnd) {
        return; // not bound yet: the dialog is being created
    }
    CRect client;
    GetClientRect(&client);
    m_browser.MoveWindow(client.left, client.top, client.Width(), client.Height(), TRUE);
}
