#pragma once

#include "CCmdTarget.h"

class CWnd;
class IControlContainer;

// The standard Help command, which the application object's OnHelp takes.
#ifndef ID_HELP
#define ID_HELP 0xE146
#endif

// The application object: exactly one, made during static initialisation.
// The entry point (AfxWinMain, called by WinMain of winlib_entry) calls
// InitInstance; when that returns FALSE the program ends without a message
// loop of its own, else Run runs one.
class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr); // null: the executable's file name, without extension
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int Run();          // GetMessage loop until WM_QUIT, then ExitInstance
    virtual int ExitInstance(); // the exit code

    void DoWaitCursor(int nCode); // 1: one more, -1: one fewer, 0: show again if on
    int GetWaitCursorCount() const { return m_nWaitCursorCount; }

    // The default Help command handler: there is no help file, so it does nothing.
    void OnHelp();

    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPCSTR m_pszAppName = nullptr;

protected:
    DECLARE_MESSAGE_MAP()

    // 3-D controls are drawn by Windows itself since Windows 95 and NT 4: no-op, TRUE.
    BOOL Enable3dControlsStatic();

private:
    friend int AfxWinMain(HINSTANCE, HINSTANCE, LPSTR, int);
    char m_appName[MAX_PATH] = {};
    int m_nWaitCursorCount = 0;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle(); // the module resources are loaded from: the program's own
// Switches ActiveX control containment on for CDialog; null (the default)
// only marks it wanted: the container proper is installed by whoever hosts
// controls, through this same call.
void AfxEnableControlContainer(IControlContainer* pContainer = nullptr);
IControlContainer* AfxGetControlContainer();
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
