/*
 * Implements every status-sink call as a no-op so the patching code runs without any display;
 * ChooseFolder returns false and leaves its output string untouched.
 */
#pragma once

#include "IStatusSink.h"

// Shows nothing: the benchmarks time the work, not a display.
class CNullStatusSink final : public IStatusSink {
public:
    void SetStepState(int, StepState) override {}
    void SetStatusText(const std::string&) override {}
    void SetProgressRange(int) override {}
    void SetProgressPos(int) override {}
    void ShowMessage(const std::string&, const std::string&, MessageIcon) override {}
    void PumpMessages() override {}
    bool ChooseFolder(const std::string&, std::string&) override { return false; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
};
