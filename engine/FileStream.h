#pragma once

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

    bool Open(const std::string& path, const char* mode);
    // Creates `path` as a new, empty file open for writing, never through what
    // is there: an existing entry of that name that is not a folder (a file, a
    // symbolic link, a dangling one, a hard link) is removed without being
    // followed, then the file is created exclusively. False, with nothing
    // created, when the name is a folder or the file cannot be created.
    bool Create(const std::string& path);
    bool IsOpen() const { return m_file != nullptr; }
    // Flushes and closes; false when buffered data could not be written.
    bool Close();

    // The size the file had when it was opened.
    std::uint64_t Size() const { return m_size; }
    std::uint64_t Tell() const { return m_pos; }
    bool Seek(std::uint64_t position);
    // The bytes from the position to the end, as far as the size knows.
    std::uint64_t Remaining() const { return m_pos < m_size ? m_size - m_pos : 0; }

    bool Read(void* data, std::size_t count);
    bool ReadU8(std::uint8_t& value);
    bool ReadU16(std::uint16_t& value);
    bool ReadU32(std::uint32_t& value);

    bool Write(const void* data, std::size_t count);
    bool WriteU32(std::uint32_t value);

    // Pushes everything written so far through to the disk.
    bool Commit();

    // Gives this file the permission bits of `source`'s file, and its owner
    // where the process may (POSIX; nothing to do on Windows).
    bool TakeOwnerAndModeOf(const CFileStream& source);

private:
    void Buffer(std::FILE* file);
    void Adopt(std::FILE* file);

    static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
    std::FILE* m_file = nullptr;
    std::unique_ptr<char[]> m_buffer; // the stream's own; outlives it
    std::uint64_t m_size = 0;
    std::uint64_t m_pos = 0;
};

std::uint32_t LoadU32(const std::uint8_t* bytes);
void StoreU32(std::uint8_t* bytes, std::uint32_t value);
// The value's four little-endian bytes, for building files in memory.
std::string BytesOfU32(std::uint32_t value);
