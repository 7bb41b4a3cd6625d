#include <windows.h>

#include "CReadmeDlg.h"

#include "resource.h"

#include "FileBesideProgram.h"
#include "Utf16.h"

#include <string>

BEGIN_MESSAGE_MAP(CReadmeDlg, CDialog)
    ON_WM_WINDOWPOSCHANGED()
END_MESSAGE_MAP()

// The template holds the browser control, which the container that start-up
// installs (CInstallerApp::InitInstance) takes out and hosts.
CReadmeDlg::CReadmeDlg(CWnd* pParent) : CDialog(IDD_README_DIALOG, pParent) {}

CReadmeDlg::~CReadmeDlg() = default;

void CReadmeDlg::DoDataExchange(CDataExchange* pDX)
{
    // A browser the container could not make (no web browser control on the
    // system) is left out of the dialog: nothing to bind, and Navigate does nothing.
    if (GetDlgItem(IDC_BROWSER)) {
        DDX_Control(pDX, IDC_BROWSER, m_browser);
    }
}

BOOL CReadmeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    // The program keeps the path in UTF-8, which the narrow call would read in
    // the code page: the browser takes it in UTF-16.
    m_browser.ShowOnly(WideOfUtf8(FileBesideProgram("readme.htm")));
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
