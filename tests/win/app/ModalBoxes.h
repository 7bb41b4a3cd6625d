#pragma once

#include <windows.h>

#include "ModalBoxPresser.h"

#include <functional>
#include <vector>

// Answers the modal boxes that a test opens, while alive. The test's own
// modeless windows are dialogs too, and each is activated again when a box it
// owns closes: those are no boxes, and are neither counted nor answered.
class ModalBoxes {
public:
    using IsOwnWindow = std::function<bool(HWND window)>;
    using Inspect = std::function<void(HWND box)>;

    // inspect runs when the box is up, before it is answered with command.
    explicit ModalBoxes(IsOwnWindow isOwnWindow, Inspect inspect = {}, int command = IDOK);

    const std::vector<ModalBoxPresser::Box>& Boxes() const { return m_boxes; }

private:
    void OnBox(HWND window);

    IsOwnWindow m_isOwnWindow;
    Inspect m_inspect;
    int m_command;
    std::vector<ModalBoxPresser::Box> m_boxes;
    ModalBoxPresser m_presser;
};
