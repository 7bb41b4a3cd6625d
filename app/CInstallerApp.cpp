#include <windows.h>

#include "CInstallerApp.h"

#include "CInstallerDlg.h"
#include "COleControlContainer.h"
#include "CSingleInstance.h"
#include "CUninstaller.h"

BEGIN_MESSAGE_MAP(CInstallerApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

BOOL CInstallerApp::InitInstance()
{
    if (CUninstaller::IsRequested(::GetCommandLineA())) {
        CUninstaller::Run(); // boxes only: no window, and no second copy to wait for
        return FALSE;
    }
    const CSingleInstance instance;
    if (!instance.IsFirst()) {
        CSingleInstance::ActivateFirst();
        return FALSE;
    }
    AfxEnableControlContainer(&COleControlContainer::Instance()); // the readme viewer hosts the web browser
    Enable3dControlsStatic();

    CInstallerDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr; // already so when the window was made; not when it could not be
    return FALSE;
}
