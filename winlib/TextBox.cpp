/*
 * Converts both texts with WideOfText, treating a null one as empty, and calls MessageBoxW.
 */
#include "TextBox.h"

#include "WideText.h"

int TextBox(HWND owner, const char* text, const char* caption, UINT type)
{
    return ::MessageBoxW(owner, WideOfText(text ? text : "").c_str(), WideOfText(caption ? caption : "").c_str(),
                         type);
}
