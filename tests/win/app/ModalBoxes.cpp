/*
 * Each box the presser reports, unless it is one of the test's own windows, is recorded by its
 * caption and item text, handed to the inspector, then answered with a posted click of m_command.
 */
#include "ModalBoxes.h"

#include "ProgressRows.h"

ModalBoxes::ModalBoxes(IsOwnWindow isOwnWindow, Inspect inspect, int command)
    : m_isOwnWindow(std::move(isOwnWindow)),
      m_inspect(std::move(inspect)),
      m_command(command),
      m_presser([this](HWND window) { OnBox(window); })
{
}

void ModalBoxes::OnBox(HWND window)
{
    if (m_isOwnWindow(window))
        return;
    m_boxes.push_back({WindowTextOf(window), WindowTextOf(::GetDlgItem(window, 0xFFFF))});
    if (m_inspect)
        m_inspect(window);
    ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(m_command, BN_CLICKED), 0);
}
