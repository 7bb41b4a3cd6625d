#pragma once

#include "CDataExchange.h"
#include "CWnd.h"

// A dialog from a template of the resource module, modal (DoModal) or
// modeless (Create). The dialog manager's window is subclassed at
// WM_INITDIALOG, so the object's message map sees everything after it and
// the dialog procedure of the system handles the rest.
//
// Modal: the owner is the parent given or else the application's main window
// (its top-level window); the system disables it for the modal run and enables
// it again before the dialog is destroyed. A dialog whose template places it at
// (0, 0) and that OnInitDialog did not move is centred (CenterWindow).
//
// OK and Cancel (Esc and the close box send IDCANCEL) end a modal run with
// IDOK or IDCANCEL; a modeless dialog is destroyed instead. Commands that no
// map of the dialog handles go to the application object's map.
class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    virtual INT_PTR DoModal(); // the EndDialog result, or -1 when the dialog could not be made
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE); // DoDataExchange
    UINT GetTemplateId() const { return m_nIDTemplate; }
    BOOL IsModal() const { return m_bModal; }

    virtual BOOL OnInitDialog(); // UpdateData(FALSE); TRUE: the dialog manager sets the focus
    virtual void OnOK();         // UpdateData(TRUE), then ends with IDOK
    virtual void OnCancel();     // ends with IDCANCEL

protected:
    DECLARE_MESSAGE_MAP()

    virtual void DoDataExchange(CDataExchange* pDX);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    static INT_PTR CALLBACK DialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
    const DLGTEMPLATE* LoadTemplate() const;
    BOOL InitDialogWindow(HWND hDlg);
    void Close(int nResult);

    BOOL m_bModal = FALSE;
    const DLGTEMPLATE* m_pTemplate = nullptr; // while being created
};
