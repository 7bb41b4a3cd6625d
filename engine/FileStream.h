#pragma once

#include "ByteOrder.h" // its values are little-endian; its users build bytes with it

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// A C runtime buffered stream that owns its FILE, knows the file's size, and
// checks every read and write. Values are little-endian, taken byte by byte.
class CFileStream {
public:
    CFileStream() = default;
    explicit CFileStream(std::FILE* file); // adopts an open stream
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;
    ~CFileStream();

    // How the file will be read: from end to end, or in small pieces with
    // long skips between them (a patch's headers, its payloads skipped),
    // where each read after a skip should fetch a small block, not a whole
    // stream buffer.
    enum class Reading { Sequential, Skipping };
    bool Open(const std::string& path, const char* mode, Reading reading = Reading::Sequential);
    // Creates `path` as a new, empty file open for writing, never through what
    // is there: an existing entry of that name that is not a folder (a file, a
    // symbolic link, a dangling one, a hard link) is removed without being
    // followed, then the file is created exclusively. False, with nothing
    // created, when the name is a folder or the file cannot be created.
    bool Create(const std::string& path);
    bool IsOpen() const { return m_file != nullptr; }
    // Flushes and closes; false when buffered data could not be written, or
    // when any write before failed.
    bool Close();
    // Removes the name of a file or link (the link itself, never what it
    // points at); a folder stays.
    static bool Remove(const std::string& path);

    // The size the file had when it was opened; a file whose size the system
    // fails to give is not opened.
    std::uint64_t Size() const { return m_size; }
    std::uint64_t Tell() const { return m_pos; }
    // False only without a file; a position the file refuses fails the next
    // read or write.
    bool Seek(std::uint64_t position);
    // The bytes from the position to the end, as far as the size knows.
    std::uint64_t Remaining() const { return m_pos < m_size ? m_size - m_pos : 0; }

    bool Read(void* data, std::size_t count);
    bool ReadU8(std::uint8_t& value);
    bool ReadU16(std::uint16_t& value);
    bool ReadU32(std::uint32_t& value);

    // Once a write, flush, copy or commit has failed, every later one fails
    // too, and the stream keeps that first failure's reason: bytes the C
    // library dropped must never be followed by bytes that land.
    bool Write(const void* data, std::size_t count);
    bool WriteU32(std::uint32_t value);

    // Pushes everything written so far through to the disk.
    bool Commit();

    // Why the last open, create or read failed, or the first write, commit or
    // close, in English: the system's text, or that the file ended before a
    // read; empty when nothing failed.
    std::string ErrorText() const;
    // Whether the last open failed because there is no such file, and the
    // last read because the file ended: failures that tell something.
    bool IsMissing() const { return m_error == ENOENT; }
    bool EndedEarly() const { return m_error == kEndedEarly; }

    // Moves up to `count` bytes from `from`'s position to this stream's
    // position inside the kernel, where the system offers it, and lowers
    // `count` by what it moved; both streams then stand after the moved bytes.
    // Moving nothing is no failure: the caller copies the rest itself.
    void CopyInKernel(CFileStream& from, std::uint64_t& count);
    // Whether CopyInKernel may move anything; on by default. Off, every copy
    // goes through the caller's buffer, as on systems without such a call.
    static void UseKernelCopy(bool use) { s_kernelCopy = use; }
    // Where the system has error codes of its own (Windows), the text for
    // one: a failed write then names the system's reason, not the C library's.
    using SystemText = std::string (*)(unsigned long error);
    static void UseSystemText(SystemText text) { s_systemText = text; }
    // Gives this file the permission bits of `source`'s file, and its owner
    // where the process may (POSIX; nothing to do on Windows).
    bool TakeOwnerAndModeOf(const CFileStream& source);

private:
    bool Opened(std::FILE* file, Reading reading = Reading::Sequential);
    void Buffer(std::FILE* file, Reading reading);
    bool Adopt(std::FILE* file);
    bool Settle();
    bool Flush();
    bool Break(int error);
    void StartWriteBack();
    void NoteError(int error)
    {
        if (!m_broken)
            m_error = error;
    }

    static inline bool s_kernelCopy = true;
    static inline SystemText s_systemText = nullptr;

    static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
    std::FILE* m_file = nullptr;
    std::unique_ptr<char[]> m_buffer; // the stream's own; outlives it
    std::uint64_t m_size = 0;
    std::uint64_t m_pos = 0;
    bool m_seekPending = false;        // the stream is not yet at m_pos
    std::uint64_t m_writeBackFrom = 0; // where the disk has not yet been asked to take the written bytes
    static constexpr int kEndedEarly = -1;
    int m_error = 0;                 // errno of the last failure, kEndedEarly, or 0: none
    bool m_broken = false;           // a write failed: m_error is its reason
    unsigned long m_systemError = 0; // and the system's own code, where it has one
};
