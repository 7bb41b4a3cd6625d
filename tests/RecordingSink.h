#pragma once

#include "IStatusSink.h"

#include <deque>
#include <string>
#include <vector>

// Keeps every call, in order, as one line of a shared log: "state 1 Running",
// "status <text>", "range 3", "pos 0", "message Chyba|error|<text>", "pump",
// "wait begin", "wait end", "choose <title>".
class CRecordingSink : public IStatusSink {
public:
    explicit CRecordingSink(std::vector<std::string>& log) : m_log(log) {}

    void SetStepState(int row, StepState state) override;
    void SetStatusText(const std::string& text) override;
    void SetProgressRange(int upper) override;
    void SetProgressPos(int pos) override;
    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
    void PumpMessages() override;
    // The folders the user picks, one per question; a question beyond them is cancelled.
    void AnswerFolders(std::vector<std::string> folders) { m_folders.assign(folders.begin(), folders.end()); }
    bool ChooseFolder(const std::string& title, std::string& folder) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

private:
    std::vector<std::string>& m_log;
    std::deque<std::string> m_folders;
};

// The log without the lines that start with any of the prefixes.
std::vector<std::string> Without(const std::vector<std::string>& log, std::vector<std::string> prefixes);
// Only the lines that start with the prefix.
std::vector<std::string> Only(const std::vector<std::string>& log, const std::string& prefix);
