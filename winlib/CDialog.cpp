/*
 * Runs dialogs from resource templates, modal through DialogBoxIndirectParamA and modeless through
 * CreateDialogIndirectParamA, both with DialogProc as the procedure and the object pointer as its
 * parameter. An optional control container may substitute a prepared template before creation and
 * gets it back afterwards. At WM_INITDIALOG, DialogProc hands the window to InitDialogWindow,
 * which subclasses it, lets the container create controls, runs OnInitDialog and centres the
 * dialog when nothing placed it. m_pTemplate and m_bModal are set around the creating call, so
 * InitDialogWindow and Close see the right template and mode.
 */
#include "CDialog.h"

#include "CMessageScope.h"
#include "CWinApp.h"
#include "IControlContainer.h"
#include "CallGuarded.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

namespace {

// The template's position: classic and extended templates keep it at different offsets.
POINT TemplatePosition(const DLGTEMPLATE* pTemplate)
{
    auto* words = reinterpret_cast<const WORD*>(pTemplate);
    if (words[0] == 1 && words[1] == 0xFFFF) { // DLGTEMPLATEEX: version 1, signature
        auto* bytes = reinterpret_cast<const BYTE*>(pTemplate);
        short x = 0;
        short y = 0;
        // DLGTEMPLATEEX puts dlgVer, signature, helpID, exStyle, style and cDlgItems first
        // (2+2+4+4+4+2 = 18 bytes), so x is at offset 18 and y at 20; memcpy reads them without
        // assuming alignment.
        memcpy(&x, bytes + 18, sizeof(x));
        memcpy(&y, bytes + 20, sizeof(y));
        return {x, y};
    }
    // A classic template starts with its 32-bit style, and its x and y are plain fields of
    // DLGTEMPLATE.
    return {pTemplate->x, pTemplate->y};
}

// The owner of a modal dialog: the parent given, else the main window, as a top-level window.
HWND ModalOwner(CWnd* pParentWnd)
{
    HWND owner = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    if (!owner) {
        CWnd* mainWnd = AfxGetMainWnd();
        owner = mainWnd ? mainWnd->m_hWnd : nullptr;
    }
    // Climbs parents until a window without WS_CHILD, so the owner is top-level; if no owner is
    // found, or the chain runs out of parents, the result is null and the dialog has no owner.
    while (owner && (::GetWindowLongPtrA(owner, GWL_STYLE) & WS_CHILD)) {
        owner = ::GetParent(owner);
    }
    return owner;
}

} // namespace

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

const DLGTEMPLATE* CDialog::LoadTemplate() const
{
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC resource = ::FindResourceA(module, MAKEINTRESOURCEA(m_nIDTemplate), MAKEINTRESOURCEA(5)); // RT_DIALOG
    // Each step's failure gives null, so DoModal and Create fail without creating anything.
    HGLOBAL loaded = resource ? ::LoadResource(module, resource) : nullptr;
    return loaded ? static_cast<const DLGTEMPLATE*>(::LockResource(loaded)) : nullptr;
}

INT_PTR CDialog::DoModal()
{
    const DLGTEMPLATE* original = LoadTemplate();
    // A missing template or an object that already has a window refuses the run; -1 is DoModal's
    // failure value.
    if (!original || m_hWnd) {
        return -1;
    }
    IControlContainer* container = AfxGetControlContainer();
    const DLGTEMPLATE* prepared = container ? container->PrepareTemplate(*this, original) : original;
    m_bModal = TRUE;
    // The original template, not the container's prepared copy, is kept for TemplatePosition; for
    // a modal run these fields stay set until the dialog has ended.
    m_pTemplate = original;
    INT_PTR result = ::DialogBoxIndirectParamA(AfxGetInstanceHandle(), prepared, ModalOwner(m_pParentWnd),
                                               &DialogProc, reinterpret_cast<LPARAM>(this));
    m_pTemplate = nullptr;
    m_bModal = FALSE;
    if (container) {
        // The prepared template is returned only after the dialog manager has finished with it.
        container->ReleaseTemplate(*this, prepared);
    }
    return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    // A null parent keeps the parent given to the constructor, while the template id is always
    // replaced.
    m_nIDTemplate = nIDTemplate;
    if (pParentWnd) {
        m_pParentWnd = pParentWnd;
    }
    const DLGTEMPLATE* original = LoadTemplate();
    if (!original || m_hWnd) {
        return FALSE;
    }
    // Unlike the modal owner, the parent is used as it is, with no climb to a top-level window.
    CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    IControlContainer* container = AfxGetControlContainer();
    const DLGTEMPLATE* prepared = container ? container->PrepareTemplate(*this, original) : original;
    m_bModal = FALSE;
    m_pTemplate = original;
    HWND hDlg = ::CreateDialogIndirectParamA(AfxGetInstanceHandle(), prepared, parent ? parent->m_hWnd : nullptr,
                                             &DialogProc, reinterpret_cast<LPARAM>(this));
    // WM_INITDIALOG arrives inside CreateDialogIndirectParamA, so InitDialogWindow has already
    // used the template by the time it is cleared.
    m_pTemplate = nullptr;
    if (container) {
        container->ReleaseTemplate(*this, prepared);
    }
    // Success means only that the window exists; the value returned by OnInitDialog is not
    // reflected here.
    return hDlg != nullptr;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Everything after WM_INITDIALOG reaches the object through the subclass;
    // the system's dialog procedure then needs nothing of this one.
    if (message != WM_INITDIALOG) {
        return FALSE;
    }
    // lParam is the object pointer passed by DoModal or Create; the scope publishes WM_INITDIALOG
    // as the current message and frees temporaries made while handling it.
    CMessageScope scope(hDlg, message, wParam, lParam);
    return CallGuarded(INT_PTR{TRUE},
                       [&]() -> INT_PTR { return reinterpret_cast<CDialog*>(lParam)->InitDialogWindow(hDlg); });
}

BOOL CDialog::InitDialogWindow(HWND hDlg)
{
    // Subclassing first lets the message map see messages sent while the container creates
    // controls and while OnInitDialog runs.
    SubclassWindow(hDlg);
    if (IControlContainer* container = AfxGetControlContainer()) {
        container->CreateControls(*this);
    }
    // The rectangle is taken before OnInitDialog so that a move made by it can be detected
    // afterwards.
    CRect before;
    GetWindowRect(&before);
    BOOL result = OnInitDialog();
    // Centred unless the template or OnInitDialog placed it (a new size alone
    // does not place it).
    if (m_hWnd && m_pTemplate && !(GetStyle() & (WS_CHILD | DS_CENTER))) {
        POINT position = TemplatePosition(m_pTemplate);
        CRect after;
        GetWindowRect(&after);
        // Only left and top are compared; e.g. a template at (0, 0) whose OnInitDialog only
        // resizes keeps before.left == after.left and is still centred, and m_hWnd is checked
        // because OnInitDialog may have destroyed the window.
        if (position.x == 0 && position.y == 0 && after.left == before.left && after.top == before.top) {
            CenterWindow();
        }
    }
    return result;
}

BOOL CDialog::OnInitDialog()
{
    // Loads the members into the controls; the FALSE argument sets the direction from members to
    // controls.
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    // Always TRUE, so OnOK always closes after the exchange.
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK()
{
    if (UpdateData(TRUE)) {
        Close(IDOK);
    }
}

void CDialog::OnCancel()
{
    Close(IDCANCEL);
}

void CDialog::EndDialog(int nResult)
{
    ::EndDialog(m_hWnd, nResult);
}

void CDialog::Close(int nResult)
{
    // A modal run has to end through EndDialog; a modeless dialog has no run to end, so its window
    // is destroyed.
    if (m_bModal) {
        EndDialog(nResult);
    } else {
        DestroyWindow();
    }
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWnd::OnCommand(wParam, lParam)) {
        return TRUE;
    }
    // Commands (not control notifications) that the dialog leaves go to the application.
    CWinApp* app = AfxGetApp();
    LRESULT result = 0;
    // A nonzero lParam is a control's notification, so only menu and accelerator commands reach
    // the application; the handler's result value is discarded.
    return lParam == 0 && app && app->OnCmdMsg(WM_COMMAND, wParam, lParam, &result);
}
