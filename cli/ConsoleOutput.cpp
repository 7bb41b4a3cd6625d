#include "ConsoleOutput.h"

#ifdef _WIN32
#include "Utf16.h"

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <string>
#include <windows.h>
#else
#include <unistd.h>
#endif

#ifdef _WIN32
namespace {

bool g_terminal[2] = {false, false}; // stdout, stderr

int StreamIndex(std::FILE* stream)
{
    return stream == stderr ? 1 : 0;
}

bool IsConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// The length of the text's longest prefix that ends on a whole UTF-8
// sequence: a read of the pipe may end inside a letter.
std::size_t WholeSequences(const std::string& text)
{
    const std::size_t size = text.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: its lead is further back
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size; // not a sequence in the making: shown as it is (U+FFFD)
}

struct Relay {
    HANDLE reader;
    HANDLE console;
};

unsigned __stdcall RelayToConsole(void* argument)
{
    const Relay relay = *static_cast<Relay*>(argument);
    delete static_cast<Relay*>(argument);
    std::string pending;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(relay.reader, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        pending.append(buffer, got);
        const std::size_t whole = WholeSequences(pending);
        const std::wstring wide = WideOfUtf8(pending.substr(0, whole));
        pending.erase(0, whole);
        DWORD written = 0;
        if (!wide.empty())
            WriteConsoleW(relay.console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    }
    if (!pending.empty()) {
        const std::wstring wide = WideOfUtf8(pending);
        DWORD written = 0;
        WriteConsoleW(relay.console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    }
    return 0;
}

} // namespace

CConsoleOutput::CConsoleOutput()
{
    const DWORD ids[2] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int i = 0; i < 2; ++i) {
        const HANDLE handle = GetStdHandle(ids[i]);
        g_terminal[i] = IsConsole(handle);
        if (g_terminal[i] && !m_console)
            m_console = handle;
    }
    HANDLE writer = nullptr;
    if (!m_console || !CreatePipe(&m_reader, &writer, nullptr, 0))
        return;
    const int pipeFd = _open_osfhandle(reinterpret_cast<intptr_t>(writer), _O_WRONLY | _O_BINARY);
    if (pipeFd < 0) {
        CloseHandle(writer);
        CloseHandle(m_reader);
        m_reader = nullptr;
        return;
    }
    m_thread = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, RelayToConsole, new Relay{m_reader, m_console}, 0, nullptr));
    if (m_thread) {
        std::FILE* const streams[2] = {stdout, stderr};
        for (int i = 0; i < 2; ++i) {
            if (!g_terminal[i])
                continue;
            std::fflush(streams[i]);
            m_savedFds[i] = _dup(i + 1);
            _dup2(pipeFd, i + 1);
            // Each write reaches the console at once, as it would unpiped.
            std::setvbuf(streams[i], nullptr, _IONBF, 0);
        }
    }
    _close(pipeFd); // the streams hold the writing end now (or nothing does)
}

CConsoleOutput::~CConsoleOutput()
{
    std::fflush(stdout);
    std::fflush(stderr);
    // Each stream gets its own descriptor back; the pipe's last writer
    // closed, the reader sees its end.
    for (int i = 0; i < 2; ++i) {
        if (m_savedFds[i] >= 0) {
            _dup2(m_savedFds[i], i + 1);
            _close(m_savedFds[i]);
        }
    }
    if (m_thread) {
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
    if (m_reader)
        CloseHandle(m_reader);
}

bool CConsoleOutput::IsTerminal(std::FILE* stream)
{
    return g_terminal[StreamIndex(stream)];
}
#else
CConsoleOutput::CConsoleOutput() = default;
CConsoleOutput::~CConsoleOutput() = default;

bool CConsoleOutput::IsTerminal(std::FILE* stream)
{
    return isatty(fileno(stream)) != 0;
}
#endif
