#pragma once

#include <string>

struct FailureDetail;

// State of one step row; the value is also the row's icon in the progress list.
enum class StepState : int { Pending = 0, Done = 1, Failed = 2, Running = 3 };

enum class MessageIcon { Information, Error };

// What the installation needs of whatever shows it: the progress window in the
// installer, the terminal in lodpatch, a recorder in the tests. Texts are
// Windows-1250 bytes.
class IStatusSink {
public:
    virtual void SetStepState(int row, StepState state) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetProgressRange(int upper) = 0;
    virtual void SetProgressPos(int pos) = 0;
    // A modal box with one OK button; returns when the user has closed it.
    virtual void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
    // Given just before an error message where the engine knows more than the
    // message says (the file and the system's reason); a box has no room for it.
    virtual void NoteFailure(const FailureDetail&) {}
    // Dispatches whatever is queued for the thread's windows, then returns.
    virtual void PumpMessages() = 0;
    // Asks the user for the game's folder (the title is given); false when the
    // user cancels, or where nobody can be asked.
    virtual bool ChooseFolder(const std::string& title, std::string& folder) = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;

protected:
    ~IStatusSink() = default;
};
