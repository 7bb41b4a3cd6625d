#include "ModalBoxPresser.h"

#include "WideText.h"

#include <algorithm>
#include <cstring>

namespace {

thread_local ModalBoxPresser* t_presser = nullptr;

std::string TextOf(HWND window)
{
    // Wide: under any code page the letters come back as the program wrote them.
    wchar_t text[1024] = {};
    if (window) {
        ::GetWindowTextW(window, text, 1024);
    }
    return TextOfWide(text);
}

} // namespace

ModalBoxPresser::ModalBoxPresser(int command)
    : ModalBoxPresser([command](HWND box) { ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0); })
{
}

ModalBoxPresser::ModalBoxPresser(std::function<void(HWND box)> action)
    : m_action(std::move(action)),
      m_hook(::SetWindowsHookExA(WH_CBT, &CbtProc, nullptr, ::GetCurrentThreadId())),
      m_previous(t_presser)
{
    t_presser = this;
}

ModalBoxPresser::~ModalBoxPresser()
{
    ::UnhookWindowsHookEx(m_hook);
    t_presser = m_previous;
}

LRESULT CALLBACK ModalBoxPresser::CbtProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && t_presser) {
        t_presser->OnActivate(reinterpret_cast<HWND>(wParam));
    } else if (code == HCBT_DESTROYWND && t_presser) {
        t_presser->OnDestroy(reinterpret_cast<HWND>(wParam));
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

void ModalBoxPresser::OnActivate(HWND window)
{
    char className[16] = {};
    ::GetClassNameA(window, className, sizeof(className));
    if (std::strcmp(className, "#32770") != 0) {
        return;
    }
    // Wine activates a message box before it has its text: the texts are
    // read when the box goes, the answer is read by its modal loop.
    if (std::find(m_answered.begin(), m_answered.end(), window) == m_answered.end()) {
        m_answered.push_back(window);
        m_action(window);
    }
}

void ModalBoxPresser::OnDestroy(HWND window)
{
    auto answered = std::find(m_answered.begin(), m_answered.end(), window);
    if (answered != m_answered.end()) {
        m_answered.erase(answered);
        m_boxes.push_back({TextOf(window), TextOf(::GetDlgItem(window, 0xFFFF))});
    }
}
