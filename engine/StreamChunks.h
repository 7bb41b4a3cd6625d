#pragma once

#include "FileStream.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

enum class ChunkRun {
    Done,
    ReadFailed,
    Stopped, // the taker refused a chunk
};

// Reads `count` bytes from the stream's position, a buffer's size at a time,
// and hands each chunk to take(data, size), which returns whether to go on.
// The buffer is the caller's, so that one serves many runs.
template <class Take>
ChunkRun ReadInChunks(CFileStream& from, std::uint64_t count, std::vector<std::uint8_t>& buffer, Take&& take)
{
    assert(count == 0 || !buffer.empty());
    while (count > 0) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
        if (!from.Read(buffer.data(), chunk))
            return ChunkRun::ReadFailed;
        if (!take(buffer.data(), chunk))
            return ChunkRun::Stopped;
        count -= chunk;
    }
    return ChunkRun::Done;
}

// Copies `count` bytes between the streams' positions; Stopped when a write failed.
inline ChunkRun CopyInChunks(CFileStream& from, std::uint64_t count, CFileStream& to,
                             std::vector<std::uint8_t>& buffer)
{
    return ReadInChunks(from, count, buffer,
                        [&to](const std::uint8_t* data, std::size_t size) { return to.Write(data, size); });
}
