#include <windows.h>

#include "CInstallerDlg.h"

#include "CAboutDlg.h"
#include "CPaintDC.h"
#include "CWinApp.h"
#include "CInstallDlg.h"
#include "CReadmeDlg.h"
#include "resource.h"

namespace {

constexpr char kTitle[] = "NaVU Installer";

} // namespace

BEGIN_MESSAGE_MAP(CInstallerDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_CLOSE, &CInstallerDlg::OnCloseButton)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_BN_CLICKED(IDC_ABOUT_TRANSLATION, &CInstallerDlg::OnAboutTranslation)
    ON_BN_CLICKED(IDC_INSTALL, &CInstallerDlg::OnInstall)
END_MESSAGE_MAP()

CInstallerDlg::CInstallerDlg(CWnd* pParent)
    : CDialog(IDD_INSTALLER_DIALOG, pParent),
      m_hIcon(::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME)))
{
}

void CInstallerDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_CLOSE, m_btnClose);
    DDX_Control(pDX, IDC_ABOUT_TRANSLATION, m_btnAbout);
    DDX_Control(pDX, IDC_INSTALL, m_btnInstall);
}

BOOL CInstallerDlg::OnInitDialog()
{
    CDialog::OnInitDialog(); // takes over the buttons, which turn owner-drawn
    AppendAboutItem();
    BuildSkin();
    FitToPicture();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetWindowText(kTitle); // no caption shows it: the taskbar and task switching do
    return TRUE;
}

void CInstallerDlg::AppendAboutItem()
{
    HMENU sysMenu = GetSystemMenu(FALSE);
    if (!sysMenu)
        return;
    CString about;
    about.LoadString(IDS_ABOUTBOX);
    if (about.IsEmpty())
        return;
    ::AppendMenuA(sysMenu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(sysMenu, MF_STRING, IDM_ABOUTBOX, about);
}

// The palette belongs to the background picture, so it is in place before the
// handler hooks the window and realises it.
void CInstallerDlg::BuildSkin()
{
    m_background.m_dib.Load(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDB_BACKGROUND));
    m_background.SubclassDlgItem(IDC_BACKGROUND, this);
    m_palHandler.m_pPalette = &m_background.m_dib.m_palette;
    m_palHandler.HookWindow(m_hWnd);

    m_btnInstall.LoadBitmaps(IDB_INSTALL_NORMAL, IDB_INSTALL_PRESSED, IDB_INSTALL_HOVER);
    m_btnAbout.LoadBitmaps(IDB_ABOUT_NORMAL, IDB_ABOUT_PRESSED, IDB_ABOUT_HOVER);
    m_btnClose.LoadBitmaps(IDB_CLOSE_NORMAL, IDB_CLOSE_PRESSED, IDB_CLOSE_HOVER);
}

// The skin is drawn in pixels for the template's font as Windows measures it,
// 6 x 13 pixels for 4 x 8 dialog units. Where the font measures otherwise (Wine
// substitutes its own), the buttons would miss their sockets and a strip would
// show beside the picture: so the window takes the picture's size, and each
// button the place its template position has on the picture.
void CInstallerDlg::FitToPicture()
{
    const BITMAP& picture = m_background.m_dib.m_bm;
    RECT unit = {0, 0, 4, 8};
    if (picture.bmWidth == 0 || !::MapDialogRect(m_hWnd, &unit) || unit.right == 0 || unit.bottom == 0)
        return;
    for (CWnd* button :
         {static_cast<CWnd*>(&m_btnInstall), static_cast<CWnd*>(&m_btnAbout), static_cast<CWnd*>(&m_btnClose)}) {
        RECT place;
        ::GetWindowRect(button->m_hWnd, &place);
        ::MapWindowPoints(HWND_DESKTOP, m_hWnd, reinterpret_cast<POINT*>(&place), 2);
        ::SetWindowPos(button->m_hWnd, nullptr, ::MulDiv(place.left, 6, unit.right),
                       ::MulDiv(place.top, 13, unit.bottom), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT frame = {0, 0, picture.bmWidth, picture.bmHeight};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE)));
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The low four bits of a system command are the system's: 16 to 31 are all ours.
void CInstallerDlg::OnSysCommand(UINT nID, LPARAM)
{
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    Default();
}

void CInstallerDlg::OnPaint()
{
    if (IsIconic())
        DrawIconCentred();
    else
        Default(); // the picture and the buttons paint themselves
}

void CInstallerDlg::DrawIconCentred()
{
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int iconWidth = ::GetSystemMetrics(SM_CXICON);
    const int iconHeight = ::GetSystemMetrics(SM_CYICON);
    CRect client;
    GetClientRect(&client);
    const int x = (client.Width() - iconWidth + 1) / 2;
    const int y = (client.Height() - iconHeight + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CInstallerDlg::OnQueryDragIcon()
{
    return m_hIcon;
}

void CInstallerDlg::OnCloseButton()
{
    OnOK();
}

void CInstallerDlg::OnAboutTranslation()
{
    CReadmeDlg readme;
    readme.DoModal();
}

// The window has no caption: a press anywhere on the picture starts a drag.
void CInstallerDlg::OnLButtonDown(UINT, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(point)) {
        SetCapture();
        m_dragStart = point;
        m_dragging = true;
    }
    Default();
}

// Puts the window back under the cursor, so the pressed point is under it
// again. A move with a client coordinate of exactly 0 moves nothing; the next
// one with both coordinates non-zero makes up the whole distance.
void CInstallerDlg::OnMouseMove(UINT, CPoint point)
{
    if (m_dragging) {
        CRect window;
        GetWindowRect(&window);
        CPoint offset;
        if (point.x != 0 && point.y != 0)
            offset = point - m_dragStart;
        SetWindowPos(HWND_TOP, window.left + offset.x, window.top + offset.y, window.Width(), window.Height(),
                     SWP_SHOWWINDOW);
    }
    Default();
}

void CInstallerDlg::OnLButtonUp(UINT, CPoint)
{
    if (m_dragging) {
        ReleaseCapture();
        m_dragging = false;
    }
    Default();
}

// The run blocks this thread; the main window stays disabled throughout, so
// nothing can start a second run from inside the first one's message pumps.
void CInstallerDlg::OnInstall()
{
    CInstallDlg progress;
    if (!progress.Create(IDD_INSTALL_DIALOG, this))
        return; // no run without its window: nothing has changed, and Install stays available
    progress.CenterWindow();
    progress.ShowWindow(SW_SHOW);
    EnableWindow(FALSE);

    const bool installed = progress.RunInstall();

    progress.DestroyWindow(); // while this window is still disabled
    EnableWindow(TRUE);
    SetActiveWindow();
    if (installed)
        DisableInstall();
}

// For the rest of the program's life. The button had the focus, which a
// disabled window loses: without a focus no key, Esc included, would reach the
// dialog, so the next control takes it.
void CInstallerDlg::DisableInstall()
{
    m_btnInstall.EnableWindow(FALSE);
    if (!CWnd::GetFocus())
        SendMessage(WM_NEXTDLGCTL, 0, FALSE);
}
