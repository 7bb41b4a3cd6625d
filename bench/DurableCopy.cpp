/*
 * Copies a file through one 1 MiB buffer with stdio buffering off, so each transfer is a single
 * read or write, then fsyncs the copy; any open, write, read or sync failure gives false.
 */
#include "DurableCopy.h"

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kCopyBuffer = 1 << 20;

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Unbuffered, so that every transfer is one read or write of the whole buffer.
FilePtr OpenRaw(const std::string& path, const char* mode)
{
    FilePtr file(std::fopen(path.c_str(), mode), std::fclose);
    if (file)
        std::setvbuf(file.get(), nullptr, _IONBF, 0);
    return file;
}

} // namespace

bool DurableCopy(const std::string& from, const std::string& to)
{
    const FilePtr in = OpenRaw(from, "rb");
    const FilePtr out = OpenRaw(to, "wb");
    if (!in || !out)
        return false;
    std::vector<char> buffer(kCopyBuffer);
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in.get());
        if (got > 0 && std::fwrite(buffer.data(), 1, got, out.get()) != got)
            return false;
        // A short read means end of file or an error; ferror after the loop tells them apart.
        if (got < buffer.size())
            break;
    }
    return !std::ferror(in.get()) && ::fsync(fileno(out.get())) == 0;
}
