/*
 * Records each status-sink call as one text line appended to a log the caller owns, so a test can
 * compare the whole sequence. Folder questions are answered from a queue set beforehand. Without
 * and Only filter such a log by line prefix.
 */
#include "RecordingSink.h"

#include <algorithm>

namespace {

const char* NameOf(StepState state)
{
    switch (state) {
    case StepState::Pending:
        return "Pending";
    case StepState::Done:
        return "Done";
    case StepState::Failed:
        return "Failed";
    case StepState::Running:
        return "Running";
    }
    // Reached only for a value outside the four states.
    return "?";
}

bool StartsWith(const std::string& line, const std::string& prefix)
{
    // A line shorter than the prefix compares unequal, so it never matches; an empty prefix
    // matches every line.
    return line.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

void CRecordingSink::SetStepState(int row, StepState state)
{
    m_log.push_back("state " + std::to_string(row) + " " + NameOf(state));
}

void CRecordingSink::SetStatusText(const std::string& text)
{
    m_log.push_back("status " + text);
}

void CRecordingSink::SetProgressRange(int upper)
{
    m_log.push_back("range " + std::to_string(upper));
}

void CRecordingSink::SetProgressPos(int pos)
{
    m_log.push_back("pos " + std::to_string(pos));
}

void CRecordingSink::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon)
{
    // Any icon other than Error is logged as information.
    m_log.push_back("message " + caption + (icon == MessageIcon::Error ? "|error|" : "|information|") + text);
}

void CRecordingSink::PumpMessages()
{
    m_log.push_back("pump");
}

bool CRecordingSink::ChooseFolder(const std::string& title, std::string& folder)
{
    m_log.push_back("choose " + title);
    // The answers have run out: the question counts as cancelled, and `folder` is left untouched.
    if (m_folders.empty())
        return false;
    folder = m_folders.front();
    m_folders.pop_front();
    return true;
}

void CRecordingSink::BeginWaitCursor()
{
    m_log.push_back("wait begin");
}

void CRecordingSink::EndWaitCursor()
{
    m_log.push_back("wait end");
}

std::vector<std::string> Without(const std::vector<std::string>& log, std::vector<std::string> prefixes)
{
    std::vector<std::string> kept;
    // An empty prefix list keeps every line.
    for (const std::string& line : log)
        if (std::none_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return StartsWith(line, p); }))
            kept.push_back(line);
    return kept;
}

std::vector<std::string> Only(const std::vector<std::string>& log, const std::string& prefix)
{
    std::vector<std::string> kept;
    for (const std::string& line : log)
        if (StartsWith(line, prefix))
            kept.push_back(line);
    return kept;
}
