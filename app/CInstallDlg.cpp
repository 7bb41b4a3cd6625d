#include <windows.h>

#include "CInstallDlg.h"

#include "CUninstallEntry.h"
#include "FileBesideProgram.h"
#include "Originals.h"
#include "Texts.h"
#include "Utf16.h"
#include "Win32System.h"
#include "WideText.h"
#include "resource.h"

#include <algorithm>
#include <commctrl.h>
#include <shlobj.h>

#include <memory>

namespace {

constexpr int kRowCount = 4;
constexpr int kIconWidth = 16;
constexpr COLORREF kIconMask = RGB(128, 128, 0);

// The sequence's registry, file replacement and pauses: stateless, so one serves every run.
CWin32System& System()
{
    static CWin32System system;
    return system;
}

LONGLONG Now()
{
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

// Where the game's setup and the download stores install it, under the
// programs' folder, the likeliest first.
constexpr const char* kUsualGameFolders[] = {
    "3DO\\Might and Magic VII",
    "New World Computing\\Might and Magic VII",
    "GOG Galaxy\\Games\\Might and Magic 7",
    "Steam\\steamapps\\common\\Might and Magic VII",
};

// The folder the player chose last in this program's life: a picker opened
// again (after a folder without the game, or on the next Install) starts there.
std::string& LastChosenFolder()
{
    static std::string folder;
    return folder;
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(WideOfUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder chosen last, else the first usual game folder this machine has,
// else the programs' folder (the 32-bit programs' one on 64-bit Windows).
std::string StartFolder()
{
    if (IsFolder(LastChosenFolder()))
        return LastChosenFolder();
    wchar_t wide[MAX_PATH] = L"";
    if (!::SHGetSpecialFolderPathW(nullptr, wide, CSIDL_PROGRAM_FILES, FALSE))
        return "";
    const std::string programs = Utf8OfWide(wide);
    for (const char* usual : kUsualGameFolders)
        if (const std::string folder = programs + "\\" + usual; IsFolder(folder))
            return folder;
    return programs;
}

// The picker opens with the start folder selected, the tree opened down to it
// and the folder itself expanded: left alone, it opens collapsed at the
// desktop. The shell's own message for expanding takes a wide path and is
// ignored by Wine; the old-style picker's tree is its direct child.
int CALLBACK OnPickerEvent(HWND picker, UINT event, LPARAM, LPARAM start)
{
    if (event != BFFM_INITIALIZED || !start)
        return 0;
    ::SendMessageW(picker, BFFM_SETSELECTIONW, TRUE, start);
    if (const HWND tree = ::FindWindowExW(picker, nullptr, WC_TREEVIEWW, nullptr))
        if (const LPARAM item = ::SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0))
            ::SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, item);
    return 0;
}

// The shell's item lists are the task allocator's.
struct TaskMemFree {
    void operator()(ITEMIDLIST* item) const { ::CoTaskMemFree(item); }
};

} // namespace

CInstallDlg::CInstallDlg(CWnd* pParent) : CDialog(IDD_INSTALL_DIALOG, pParent), CInstallSequence(*this, System())
{
    m_strPatchPath = FileBesideProgram(texts::kPatchFileName);
}

// The program's copy and the entry in Programs and Features.
bool CInstallDlg::MakeKnown()
{
    return CUninstallEntry::Register(m_strGameDir, m_originalsCopied);
}

void CInstallDlg::DetachingDelete::operator()(CImageList* imageList) const
{
    imageList->Detach();
    delete imageList;
}

void CInstallDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_STATUS, m_status);
    DDX_Control(pDX, IDC_STEP_LIST, m_stepList);
}

BOOL CInstallDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    m_pImageList.reset(new CImageList);
    m_pImageList->Create(IDB_STEP_ICONS, kIconWidth, 1, kIconMask);
    m_stepList.SetImageList(m_pImageList.get(), LVSIL_SMALL);

    m_stepList.DeleteAllItems();
    for (int row = 0; row < kRowCount; ++row)
        m_stepList.InsertItem(LVIF_TEXT | LVIF_IMAGE, row, texts::kStepRows[row], 0, 0,
                              static_cast<int>(StepState::Pending), 0);
    m_status.SetWindowText("");
    CRect bar;
    m_progress.GetClientRect(&bar); // the window is never resized
    m_barClientWidth = bar.Width();
    return TRUE;
}

BOOL CInstallDlg::DestroyWindow()
{
    m_pImageList.reset();
    return CDialog::DestroyWindow();
}

// The row's item is replaced by a new one at the same index: its text carried
// over, the state as its icon.
void CInstallDlg::SetStepState(int row, StepState state)
{
    ShowPendingProgress();
    const CString text = m_stepList.GetItemText(row, 0);
    m_stepList.DeleteItem(row);
    m_stepList.InsertItem(LVIF_TEXT | LVIF_IMAGE, row, text, 0, 0, static_cast<int>(state), 0);
}

void CInstallDlg::SetStatusText(const std::string& text)
{
    ShowPendingProgress();
    m_status.SetWindowText(text.c_str());
}

void CInstallDlg::SetProgressRange(int upper)
{
    ShowPendingProgress();
    m_progress.SetRange32(0, upper);
    m_progressUpper = upper;
    m_shownPos = m_pendingPos = m_progress.GetPos(); // the control keeps it within the range
}

// The rewrite reports every entry, thousands per archive in a second or two,
// and the control repaints itself on every PBM_SETPOS, at some milliseconds
// each under Wine, tens in an emulated machine. A position goes to the control
// only when it moves the bar's edge, and only once the last repaint's share of
// the time has passed (kPaintShare). The position held back
// reaches the control before anything else the run does, so the control holds
// the last one whenever the window can next be seen. Nothing here asks the
// system anything until the edge has moved: under Wine even that costs.
void CInstallDlg::SetProgressPos(int pos)
{
    m_pendingPos = pos;
    if (BarWidthAt(pos) != BarWidthAt(m_shownPos) && Now() >= m_nextPaintAt)
        ShowPendingProgress();
}

// The filled width in pixels over the whole client area: the bar itself, drawn
// inside the control's inner edge, is a pixel or two narrower.
int CInstallDlg::BarWidthAt(int pos) const
{
    if (m_progressUpper <= 0)
        return 0;
    const long long filled = std::clamp(pos, 0, m_progressUpper);
    return static_cast<int>(filled * m_barClientWidth / m_progressUpper);
}

void CInstallDlg::ShowPendingProgress()
{
    if (m_pendingPos == m_shownPos)
        return;
    const LONGLONG start = Now();
    m_progress.SetPos(m_pendingPos);
    m_progress.UpdateWindow(); // a control that only invalidates itself paints here, where it is timed
    m_shownPos = m_pendingPos;
    const LONGLONG end = Now();
    m_nextPaintAt = end + (end - start) * (kPaintShare - 1);
}

void CInstallDlg::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon)
{
    ShowPendingProgress();
    const UINT iconType = icon == MessageIcon::Error ? MB_ICONERROR : MB_ICONINFORMATION;
    MessageBox(text.c_str(), caption.c_str(), MB_OK | iconType);
}

// Everything queued for the thread, WM_QUIT included, with no dialog keyboard
// handling: the run blocks the thread, and this is where its windows repaint.
void CInstallDlg::PumpMessages()
{
    ShowPendingProgress();
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// The shell's folder picker, owned by this window, opened at StartFolder. A
// choice that is no folder of the file system (a printer, the network) comes
// back as an empty folder.
// While it is open the run waits for the player, not the player for the run:
// the wait cursor is ended around it.
bool CInstallDlg::ChooseFolder(const std::string& title, std::string& folder)
{
    ShowPendingProgress();
    wchar_t displayName[MAX_PATH] = L"";
    BROWSEINFOW info = {};
    info.hwndOwner = m_hWnd;
    info.pszDisplayName = displayName;
    const std::wstring wideTitle = WideOfText(title);
    info.lpszTitle = wideTitle.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    const std::wstring start = WideOfUtf8(StartFolder());
    info.lpfn = &OnPickerEvent;
    info.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
    CDialog::EndWaitCursor();
    const std::unique_ptr<ITEMIDLIST, TaskMemFree> chosen(::SHBrowseForFolderW(&info));
    CDialog::BeginWaitCursor();
    if (!chosen)
        return false;
    wchar_t path[MAX_PATH] = L"";
    folder = ::SHGetPathFromIDListW(chosen.get(), path) ? Utf8OfWide(path) : "";
    if (!folder.empty())
        LastChosenFolder() = folder;
    return true;
}

void CInstallDlg::BeginWaitCursor()
{
    ShowPendingProgress();
    CDialog::BeginWaitCursor();
}

void CInstallDlg::EndWaitCursor()
{
    ShowPendingProgress();
    CDialog::EndWaitCursor();
}
