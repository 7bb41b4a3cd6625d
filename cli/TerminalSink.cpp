#include "TerminalSink.h"

#include "PathText.h"
#include "TerminalText.h"

#include <string>

namespace {

constexpr int kBarWidth = 40;

} // namespace

CTerminalSink::CTerminalSink(std::FILE* out, std::FILE* err, bool showBar)
    : m_out(out), m_err(err), m_showBar(showBar)
{
}

CTerminalSink::~CTerminalSink()
{
    EndBar(false);
}

void CTerminalSink::SetStepState(int, StepState state)
{
    if (state == StepState::Done || state == StepState::Failed)
        EndBar(state == StepState::Done);
}

// A new status text means the archive before it is done.
void CTerminalSink::SetStatusText(const std::string& text)
{
    EndBar(true);
    if (!text.empty() && !m_quiet && !m_silent) {
        std::fprintf(m_out, "%s\n", TerminalText(text, m_given).c_str());
        std::fflush(m_out);
    }
}

void CTerminalSink::SetProgressRange(int upper)
{
    m_range = upper;
}

// Redrawn only when the percentage moves: an archive may hold many thousand entries.
void CTerminalSink::SetProgressPos(int pos)
{
    if (!m_showBar || m_quiet || m_silent || m_range <= 0)
        return;
    const int percent = static_cast<int>(100LL * pos / m_range);
    if (percent != m_shownPercent)
        DrawBar(percent);
}

void CTerminalSink::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon)
{
    EndBar(false);
    m_lastMessage = text;
    m_lastFailure = icon == MessageIcon::Error ? m_pendingFailure : FailureDetail{};
    m_pendingFailure = {};
    if (m_silent)
        return;
    std::FILE* stream = icon == MessageIcon::Error ? m_err : m_out;
    std::fprintf(stream, "%s: %s\n", TerminalText(caption).c_str(), TerminalText(text, m_given).c_str());
    if (!m_lastFailure.path.empty())
        std::fprintf(stream, "%s\n", FailureLine(m_lastFailure).c_str());
    std::fflush(stream);
}

void CTerminalSink::NoteFailure(const FailureDetail& detail)
{
    m_pendingFailure = detail;
}

// The path in full. Its bytes come from the user, the disk and the patch:
// shown as TerminalText shows a message's, the current folder's as the user's.
std::string CTerminalSink::FailureLine(const FailureDetail& detail) const
{
    std::vector<std::string> given = m_given;
    given.push_back(CurrentFolder());
    std::string line = "lodpatch: " + detail.action + " " + TerminalText(AbsolutePath(detail.path), given);
    if (!detail.reason.empty())
        line += ": " + TerminalText(detail.reason);
    return line;
}

void CTerminalSink::DrawBar(int percent)
{
    const int filled = percent * kBarWidth / 100;
    std::fprintf(m_err, "\r[%s%s] %3d %%", std::string(filled, '#').c_str(),
                 std::string(kBarWidth - filled, '.').c_str(), percent);
    std::fflush(m_err);
    m_shownPercent = percent;
}

// The engine sets the position back to 0 when it is done, for the window's
// empty bar: here that would start a new bar, so none starts without a new range.
void CTerminalSink::EndBar(bool complete)
{
    m_range = 0;
    if (m_shownPercent < 0)
        return;
    if (complete)
        DrawBar(100);
    std::fputc('\n', m_err);
    std::fflush(m_err);
    m_shownPercent = -1;
}
