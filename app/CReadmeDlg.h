#pragma once

#include "CDialog.h"
#include "CWebBrowser.h"

// The readme viewer: "readme.htm" of the program's own folder in the web
// browser control of template 139, which fills the window's client area
// whatever its size, and shows that page alone (CWebBrowser::ShowOnly). A
// resizable modal window; Esc, OK and the close box end it.
class CReadmeDlg : public CDialog {
public:
    explicit CReadmeDlg(CWnd* pParent = nullptr);
    ~CReadmeDlg() override;

    CWebBrowser m_browser; // control 1003

protected:
    DECLARE_MESSAGE_MAP()

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnWindowPosChanged(WINDOWPOS* lpwndpos);
};
