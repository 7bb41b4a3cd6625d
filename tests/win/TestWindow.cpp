/*
 * Registers one window class per process and creates windows of it whose procedure records each
 * message into the TestWindow that created them. The object's address is passed as the creation
 * parameter and stored in GWLP_USERDATA on WM_NCCREATE. RecordingProc reads it back for every
 * later message, so messages that come before WM_NCCREATE are not recorded.
 */
#include "TestWindow.h"

namespace {

const char* RegisteredClass()
{
    // The lambda runs only on the first call, so the class is registered a single time.
    static const char* name = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = TestWindow::OwnProcedure();
        windowClass.hInstance = ::GetModuleHandleA(nullptr);
        windowClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        windowClass.lpszClassName = "WinlibTestWindow";
        ::RegisterClassA(&windowClass);
        return windowClass.lpszClassName;
    }();
    return name;
}

} // namespace

TestWindow::TestWindow(HWND parent, DWORD style)
{
    // A child window is visible; a top-level window is a popup without WS_VISIBLE, so it stays
    // hidden.
    DWORD windowStyle = style | (parent ? WS_CHILD | WS_VISIBLE : WS_POPUP);
    // A child gets control id 1000. The object's address is passed as the creation parameter that
    // RecordingProc picks up.
    m_hWnd = ::CreateWindowExA(0, RegisteredClass(), "Test", windowStyle, 100, 100, 200, 150, parent,
                               parent ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1000)) : nullptr,
                               ::GetModuleHandleA(nullptr), this);
}

TestWindow::~TestWindow()
{
    if (::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
}

std::vector<TestWindow::Received> TestWindow::ReceivedOf(UINT message) const
{
    std::vector<Received> found;
    for (const Received& received : m_received) {
        if (received.message == message) {
            found.push_back(received);
        }
    }
    return found;
}

WNDPROC TestWindow::OwnProcedure()
{
    return &RecordingProc;
}

LRESULT CALLBACK TestWindow::RecordingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* window = reinterpret_cast<TestWindow*>(::GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    if (window) {
        window->m_received.push_back({message, wParam, lParam});
    }
    // WM_APP to WM_APP + 0xFF are answered with wParam + lParam, so a test can tell from the
    // result what reached this procedure.
    if (message >= WM_APP && message < WM_APP + 0x100) {
        return static_cast<LRESULT>(wParam + lParam);
    }
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}
