#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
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
