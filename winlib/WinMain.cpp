// The program's entry point, in its own object library (winlib_entry): a
// WinMain inside the static library would not be linked, since the C runtime
// asks for it only after the libraries have been searched.
#include "CWinApp.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
