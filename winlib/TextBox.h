#pragma once

#include <windows.h>

// A message box of the program's texts (Windows-1250, UTF-8 names in them,
// see WideText.h): shown through the wide call, so that every letter shows on
// any Windows, whatever its code page.
int TextBox(HWND owner, const char* text, const char* caption, UINT type);
