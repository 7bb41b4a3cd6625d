#pragma once

#include <cstdio>

// The terminal texts are UTF-8, as on Linux. On Windows a console shows them
// right only through WriteConsoleW: its code page is the OEM one (852 on a
// Czech Windows), and code page 65001 is mishandled by older consoles and
// would stay set after the program. While a CConsoleOutput lives, stdout and
// stderr that are consoles write into a pipe whose reader hands the text to
// WriteConsoleW; a stream that is not a console keeps the UTF-8 bytes.
// Elsewhere it does nothing.
class CConsoleOutput {
public:
    CConsoleOutput();
    // Flushes both streams and returns once the console has shown everything.
    ~CConsoleOutput();
    CConsoleOutput(const CConsoleOutput&) = delete;
    CConsoleOutput& operator=(const CConsoleOutput&) = delete;

    // Whether the stream (stdout or stderr) is a terminal, as it was when the
    // program started: the pipe in between is not one.
    static bool IsTerminal(std::FILE* stream);

private:
#ifdef _WIN32
    void* m_console = nullptr; // where the reader writes
    void* m_reader = nullptr;  // the pipe's end the thread reads
    void* m_thread = nullptr;
    int m_savedFds[2] = {-1, -1}; // stdout's and stderr's own, while the pipe stands in
#endif
};
