/*
 * Keeps the one application object in a global and runs it: AfxWinMain fills in the instance
 * handle and default name, initialises the common controls, then calls InitInstance and either Run
 * or ExitInstance. Run's loop frees the thread's temporary objects after each dispatched message,
 * and the Afx functions read the global, falling back when no application exists.
 */
#include "CWinApp.h"

#include "CSystemDll.h"
#include "CWnd.h"
#include "CallGuarded.h"

#include <commctrl.h>

#include <cstring>

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

namespace {

CWinApp* g_app = nullptr;
IControlContainer* g_controlContainer = nullptr;

} // namespace

CWinApp::CWinApp(LPCSTR lpszAppName)
{
    g_app = this;
    if (lpszAppName) {
        lstrcpynA(m_appName, lpszAppName, MAX_PATH);
        m_pszAppName = m_appName;
    }
}

CWinApp::~CWinApp()
{
    if (g_app == this) {
        g_app = nullptr;
    }
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    MSG msg;
    // GetMessage returns 0 for WM_QUIT and -1 on error; both end the loop.
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
        CWnd::DeleteTempMap(); // idle: nothing can hold a temporary between messages
    }
    return ExitInstance();
}

int CWinApp::ExitInstance()
{
    return 0;
}

void CWinApp::DoWaitCursor(int nCode)
{
    // The count never goes below 0: two increments and one decrement leave 1, and the wait cursor
    // stays.
    m_nWaitCursorCount += nCode;
    if (m_nWaitCursorCount < 0) {
        m_nWaitCursorCount = 0;
    }
    // Windows of ours keep the wait cursor while the count is up (WM_SETCURSOR in CWnd).
    ::SetCursor(::LoadCursorA(nullptr, m_nWaitCursorCount > 0 ? IDC_WAIT : IDC_ARROW));
}

void CWinApp::OnHelp() {}

BOOL CWinApp::Enable3dControlsStatic()
{
    return TRUE;
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    // Before AfxWinMain sets m_hInstance this falls back to the executable's own module.
    return g_app && g_app->m_hInstance ? g_app->m_hInstance : ::GetModuleHandleA(nullptr);
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

void AfxEnableControlContainer(IControlContainer* pContainer)
{
    // A null container keeps whatever container was installed before.
    if (pContainer) {
        g_controlContainer = pContainer;
    }
}

IControlContainer* AfxGetControlContainer()
{
    return g_controlContainer;
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int)
{
    CWinApp* app = AfxGetApp();
    if (!app) {
        return -1;
    }
    app->m_hInstance = hInstance;
    if (!app->m_pszAppName) {
        char path[MAX_PATH] = {};
        ::GetModuleFileNameA(hInstance, path, MAX_PATH);
        // Only the file name is copied, so a dot in a folder name cannot cut it: C:\x.y\setup.exe
        // gives setup.
        const char* name = std::strrchr(path, '\\');
        name = name ? name + 1 : path;
        lstrcpynA(app->m_appName, name, MAX_PATH);
        if (char* dot = std::strrchr(app->m_appName, '.')) {
            *dot = '\0';
        }
        app->m_pszAppName = app->m_appName;
    }
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
    // Loaded from the system folder by full path; when the function is missing the controls are
    // not initialised here.
    if (const auto initCommonControls = AFX_SYSTEM_PROC(ComCtl32, InitCommonControlsEx)) {
        initCommonControls(&controls);
    }

    const int exitCode = CallGuarded(3, [app]() { return app->InitInstance() ? app->Run() : app->ExitInstance(); });
    // Frees the temporaries that the last message or the exit path left behind.
    CWnd::DeleteTempMap();
    return exitCode;
}
