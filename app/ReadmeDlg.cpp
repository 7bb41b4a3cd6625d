#include <windows.h>

#include "ReadmeDlg.h"

#include "CWinApp.h"
#include "OleControlContainer.h"
#include "resource.h"

#include <direct.h>

namespace {

constexpr int kDirectorySize = 260;

} // namespace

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

    // An unreadable directory (longer than the buffer) leaves it empty:
    // the address then names "\readme.htm", which the browser cannot show.
    char directory[kDirectorySize] = "";
    if (!_getcwd(directory, kDirectorySize)) {
        directory[0] = '\0';
    }
    // No escaping and no separator conversion: in a root directory, which
    // already ends in a backslash, the address has two in a row.
    CString address = CString("file://") + directory + "\\" + "readme.htm";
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
