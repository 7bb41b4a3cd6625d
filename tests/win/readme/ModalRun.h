#pragma once

#include <windows.h>

#include <functional>

class CDialog;

enum class ThenPress { Escape, Nothing };

// Runs a dialog modally and, once its window is shown and its queue is idle,
// hands it to whileOpen; then presses Esc on it, unless told not to or
// whileOpen ended it. A run still open after the deadline fails the test and
// is ended (with any window the thread opened over it), so no run hangs.
// Returns DoModal's result.
INT_PTR RunModal(CDialog& dialog, const std::function<void()>& whileOpen, ThenPress then = ThenPress::Escape);

// Presses Esc where the user would: on the window that has the focus.
void PressEscape(HWND dialog);
