#pragma once

#include "FailureDetail.h"
#include "IStatusSink.h"

#include <cstdio>
#include <vector>

// Shows a run in a terminal: status texts as lines on stdout, messages on
// stderr (errors) or stdout, and on a terminal a progress bar per archive.
// Texts are shown as TerminalText shows them: names from the patch escaped.
// A bar ends on its line with the state it ended in (100 % when the archive
// is done) and a newline, so that nothing after it lands on the bar's line.
class CTerminalSink : public IStatusSink {
public:
    CTerminalSink(std::FILE* out, std::FILE* err, bool showBar);
    ~CTerminalSink();
    CTerminalSink(const CTerminalSink&) = delete;
    CTerminalSink& operator=(const CTerminalSink&) = delete;

    void SetStepState(int row, StepState state) override;
    void SetStatusText(const std::string& text) override;
    void SetProgressRange(int upper) override;
    void SetProgressPos(int pos) override;
    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
    // Kept for the next error message, which is followed by a line in
    // English: "lodpatch: cannot create /full/path: Permission denied".
    void NoteFailure(const FailureDetail& detail) override;
    void PumpMessages() override {}
    bool ChooseFolder(const std::string&, std::string&) override { return false; } // a terminal asks nothing
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}

    // Quiet: status lines and the bar are left out; messages still show.
    void SetQuiet(bool quiet) { m_quiet = quiet; }
    // Silent: not even messages show; the last one is kept all the same.
    void SetSilent(bool silent) { m_silent = silent; }
    const std::string& LastMessage() const { return m_lastMessage; }
    // The detail of the last error message, its path as the engine gave it;
    // empty when the engine gave none.
    const FailureDetail& LastFailure() const { return m_lastFailure; }
    // A text the user gave (the game folder, the patch's path): where a status
    // text or message holds it, its bytes are shown as given.
    void KeepAsGiven(const std::string& text) { m_given.push_back(text); }
    const std::vector<std::string>& Given() const { return m_given; }

private:
    std::string FailureLine(const FailureDetail& detail) const;
    void DrawBar(int percent);
    void EndBar(bool complete);

    std::FILE* m_out;
    std::FILE* m_err;
    bool m_showBar;
    bool m_quiet = false;
    bool m_silent = false;
    std::string m_lastMessage;
    FailureDetail m_pendingFailure;
    FailureDetail m_lastFailure;
    std::vector<std::string> m_given;
    int m_range = 0;         // 0: no bar until the next range
    int m_shownPercent = -1; // -1: no bar on the line
};
