#pragma once

#include <windows.h>

#include "CRect.h"

#include <ostream>
#include <string>

// What a test reads of a hosted browser control and its window.
std::string ClassNameOf(HWND window);
CRect RectInParent(HWND window);
CRect ClientRectOf(HWND window);
// The control's LocationURL; empty when the window hosts no browser.
std::wstring LocationOf(HWND control);
// A text of the program's code page as UTF-16.
std::wstring Wide(const std::string& text);
// A UTF-16 text as UTF-8, for the test framework's messages.
std::string Narrow(const std::wstring& text);

// For the test framework's messages.
void PrintTo(const CRect& rect, std::ostream* os);
