/*
 * Copies one file to a newly created one in bounded pieces, and accepts the copy only once it is
 * committed, closed and, opened again, has the source's size. CopyFileDurably runs these steps in
 * order and sends every failure through one path that records a reason and deletes the target if
 * this call created it. Copy streams the bytes and HasSize checks the result.
 */
#include "DurableCopy.h"

#include "FileStream.h"
#include "StreamChunks.h"

#include <algorithm>
#include <vector>

namespace {

// Archives run to hundreds of megabytes; they pass through this much memory.
constexpr std::uint64_t kCopyBuffer = 1 << 20;

bool Copy(CFileStream& in, CFileStream& out, const CopyRequest& request)
{
    const std::uint64_t count = in.Size();
    // The buffer is the smaller of the file's size and kCopyBuffer, so a small file takes no more
    // memory than its size; observe sees each piece before it is written.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min(count, kCopyBuffer)));
    return ReadInChunks(in, count, buffer, [&](const std::uint8_t* data, std::size_t size) {
               if (request.observe)
                   request.observe(data, size);
               return out.Write(data, size);
           }) == ChunkRun::Done;
}

// The copy as the disk has it, opened again: its size is what was written.
bool HasSize(const std::string& path, std::uint64_t size, std::string& why)
{
    CFileStream copy;
    if (!copy.Open(path, "rb")) {
        why = "reading " + path + ": " + copy.ErrorText();
        return false;
    }
    if (copy.Size() != size) {
        why = path + " has " + std::to_string(copy.Size()) + " bytes, not " + std::to_string(size);
        return false;
    }
    return true;
}

} // namespace

bool CopyFileDurably(const std::string& from, const std::string& to, const CopyRequest& request, std::string* why)
{
    CFileStream in;
    CFileStream out;
    std::string reason;
    // The first reason set wins; else out's error text, else in's. The target is removed only once
    // this call has created it.
    const auto fail = [&](bool created) {
        if (reason.empty())
            reason = !out.ErrorText().empty() ? out.ErrorText() : "reading " + from + ": " + in.ErrorText();
        if (created) {
            out.Close();
            CFileStream::Remove(to);
        }
        if (why)
            *why = reason;
        return false;
    };
    if (!in.Open(from, "rb"))
        return fail(false);
    if (request.expectedSize && in.Size() != *request.expectedSize) {
        reason = from + " has " + std::to_string(in.Size()) + " bytes, not " + std::to_string(*request.expectedSize);
        return fail(false);
    }
    if (!out.Create(to))
        return fail(false);
    // Owner and mode are taken before Commit, and the size is checked only after Close, on the
    // file as the disk now has it.
    if (!Copy(in, out, request) || !out.TakeOwnerAndModeOf(in) || !out.Commit() || !out.Close() ||
        !HasSize(to, in.Size(), reason))
        return fail(true);
    return true;
}
