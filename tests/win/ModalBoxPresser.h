#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// While alive, answers every dialog box ("#32770": message boxes and modal
// dialogs) that the calling thread activates, so that a test that shows one
// does not hang: a CBT hook posts each box the command given (IDOK unless
// told) when it is activated, or runs the action given instead, and records
// the box's caption and the text of its static control 0xFFFF (a message
// box's text) when it is destroyed.
class ModalBoxPresser {
public:
    struct Box {
        std::string caption;
        std::string text;
    };

    explicit ModalBoxPresser(int command = IDOK);
    explicit ModalBoxPresser(std::function<void(HWND box)> action);
    ~ModalBoxPresser();
    ModalBoxPresser(const ModalBoxPresser&) = delete;
    ModalBoxPresser& operator=(const ModalBoxPresser&) = delete;

    const std::vector<Box>& Boxes() const { return m_boxes; }

private:
    static LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam);
    void OnActivate(HWND window);
    void OnDestroy(HWND window);

    std::function<void(HWND)> m_action;
    std::vector<Box> m_boxes;
    std::vector<HWND> m_answered; // boxes answered and not yet gone
    HHOOK m_hook;
    ModalBoxPresser* m_previous;
};
