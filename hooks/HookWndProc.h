#pragma once

#include <windows.h>

// The window procedure of every hooked window: publishes the message as the
// thread's current message (for Default, ours and the class library's), then
// hands it to the head of the window's hook chain. WM_NCDESTROY is no hook's
// business: it unhooks them all and goes straight to the window's own procedure.
LRESULT CALLBACK HookWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
