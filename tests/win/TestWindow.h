#pragma once

#include <windows.h>

#include <vector>

// A plain Win32 window whose own procedure records every message it receives
// and answers WM_APP messages with wParam + lParam: what a subclass passes on
// is visible in the record.
class TestWindow {
public:
    struct Received {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    // A hidden top-level window, or a child of parent (a button when asked).
    explicit TestWindow(HWND parent = nullptr, DWORD style = 0);
    ~TestWindow(); // destroys the window if it still exists
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND Handle() const { return m_hWnd; }
    // The messages received with this message number, in order.
    std::vector<Received> ReceivedOf(UINT message) const;

    static WNDPROC OwnProcedure();

private:
    static LRESULT CALLBACK RecordingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd;
    std::vector<Received> m_received;
};
