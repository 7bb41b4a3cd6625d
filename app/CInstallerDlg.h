#pragma once

#include "CCoolButton.h"
#include "CDialog.h"
#include "CPalMsgHandler.h"
#include "CStaticBitmap.h"

// The program's main window: a captionless dialog covered by the background
// picture, with the Install, About-the-translation and Close picture buttons.
// It is moved by dragging anywhere on the picture, and its system menu opens
// the About box.
class CInstallerDlg : public CDialog {
public:
    explicit CInstallerDlg(CWnd* pParent = nullptr);

protected:
    DECLARE_MESSAGE_MAP()

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnCloseButton();
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnAboutTranslation();
    void OnInstall();

private:
    void AppendAboutItem();
    void BuildSkin();
    void FitToPicture();
    void DrawIconCentred();
    void DisableInstall();

    CPoint m_dragStart; // client point of the press that began the drag
    bool m_dragging = false;
    CPalMsgHandler m_palHandler;
    CStaticBitmap m_background;
    CCoolButton m_btnClose;
    CCoolButton m_btnAbout;
    CCoolButton m_btnInstall;
    HICON m_hIcon; // a shared resource icon: never destroyed
};
