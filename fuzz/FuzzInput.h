#pragma once

#include "FileStream.h"
#include "ReadResult.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

// A broken invariant aborts at once, so that libFuzzer keeps the input.
inline void Require(bool holds)
{
    if (!holds)
        __builtin_trap();
}

// The input as a read-only C stream over a real (memory-backed) file. Not
// fmemopen: it refuses to seek past the end, where a disk file lets the seek
// succeed and only the read fail, and so it would hide a reader that trusts a
// seek as a bounds check. Null when the file cannot be made.
inline std::FILE* OpenInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = memfd_create("fuzz-input", 0);
    if (fd < 0)
        return nullptr;
    for (std::size_t written = 0; written < size;) {
        const ssize_t count = write(fd, data + written, size - written);
        if (count <= 0) {
            close(fd);
            return nullptr;
        }
        written += static_cast<std::size_t>(count);
    }
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr)
        close(fd);
    return file;
}

// The input as a stream that knows its size; null when the file cannot be made.
inline std::unique_ptr<CFileStream> InputStream(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = OpenInput(data, size);
    if (file == nullptr)
        return nullptr;
    auto stream = std::make_unique<CFileStream>(file);
    Require(stream->Size() == size);
    return stream;
}

// Whether a reader accepted the input. A refusal must name the check that
// made it: a file in memory never fails a read, so "read failed" would be a
// size the reader did not check before reading.
inline bool Accepted(ReadResult result)
{
    if (result)
        return true;
    Require(result.Fault() != ReadFault::None && result.Fault() != ReadFault::ReadFailed);
    return false;
}
