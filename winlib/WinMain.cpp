// The program's entry point, in its own object library (winlib_entry): a
// WinMain inside the static library would not be linked, since the C runtime
// asks for it only after the libraries have been searched.
#include "CSystemDll.h"
#include "CWinApp.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    // Before anything of ours runs, whatever the command line: no DLL is
    // looked for beside the program or in the current folder from here on.
    CSystemDll::RestrictDllSearch();
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
