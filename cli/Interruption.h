#pragma once

// Catches Ctrl-C, SIGTERM and SIGHUP (on Windows, the console's Ctrl-C,
// Ctrl-Break, close, logoff and shutdown events) while the object lives, and
// from then on ignores SIGPIPE and SIGXFSZ, so that such a write fails instead. The handler only notes the signal;
// the work sees it through Requested() between its pieces, undoes what it did and stops, and the command then exits
// with ExitStatus().
class CInterruption {
public:
    CInterruption();
    ~CInterruption();
    CInterruption(const CInterruption&) = delete;
    CInterruption& operator=(const CInterruption&) = delete;

    static bool Requested();
    // 128 plus the signal's number, as a shell reports a process it killed:
    // 130 for Ctrl-C, 143 for SIGTERM (and for a closed console on Windows),
    // 129 for SIGHUP.
    static int ExitStatus();
};
