/*
 * Moves entry content between its stored zlib payload and plain bytes. InflatePayload streams a
 * payload from the archive file into a sink, and InflateExactly inflates one held in memory.
 * Deflate and EncodeContent compress new content and rewrite the header's size words to match.
 * Whether an entry is compressed is read from its content-size header word. CInflateStream ties
 * each zlib inflate state to a scope, so every early return ends it.
 */
#include "EntryCompression.h"

#include "FileStream.h"

#include <algorithm>
#include <new>
#include <vector>
#include <zlib.h>

namespace {

// InflatePayload's read buffer and output buffer are both this size, however large the payload is.
constexpr std::size_t kChunk = 64 * 1024;

// Owns a zlib inflate stream.
class CInflateStream {
public:
    // m_stream is zero-initialised, which gives zlib its default allocators and no input. m_ready
    // keeps the destructor from ending a stream that never started.
    CInflateStream() { m_ready = inflateInit(&m_stream) == Z_OK; }
    ~CInflateStream()
    {
        if (m_ready)
            inflateEnd(&m_stream);
    }
    // Copies are refused so that one zlib state is never ended twice.
    CInflateStream(const CInflateStream&) = delete;
    CInflateStream& operator=(const CInflateStream&) = delete;

    bool Ready() const { return m_ready; }
    z_stream& operator*() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

} // namespace

bool IsCompressed(const std::uint8_t* header)
{
    return HeaderWord(header, kContentSizeWord) != 0;
}

bool InflatePayload(CFileStream& in, std::uint64_t storedSize, const std::uint8_t* header, const ContentSink& sink,
                    std::string& problem)
{
    const std::uint64_t expected = HeaderWord(header, kContentSizeWord);
    CInflateStream inflater;
    if (!inflater.Ready()) {
        problem = "zlib cannot start";
        return false;
    }
    z_stream& stream = *inflater;
    std::vector<std::uint8_t> input(kChunk);
    std::vector<std::uint8_t> output(kChunk);
    std::uint64_t produced = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        // Input is refilled only once zlib has taken all of it.
        if (stream.avail_in == 0) {
            if (storedSize == 0)
                break; // the payload ends inside the stream
            const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(storedSize, kChunk));
            if (!in.Read(input.data(), chunk))
                return false;
            storedSize -= chunk;
            stream.next_in = input.data();
            stream.avail_in = static_cast<uInt>(chunk);
        }
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        status = inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR only says that no progress was possible on this call, so the loop goes on
        // and refills. Any other error leaves status short of Z_STREAM_END, and the check below
        // fails.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            break;
        const std::size_t got = output.size() - stream.avail_out;
        produced += got;
        // A stream longer than the header says stops before the excess reaches the sink, although
        // earlier chunks have already gone out.
        if (produced > expected)
            break;
        if (got > 0 && !sink(output.data(), got))
            return false;
    }
    // Success needs all four: the end of the stream, exactly the expected size, every stored byte
    // read, and no bytes left over after the stream.
    if (status == Z_STREAM_END && produced == expected && storedSize == 0 && stream.avail_in == 0)
        return true;
    problem = "its payload is no zlib stream of the " + std::to_string(expected) +
              " bytes its header gives (header word 6); --raw writes it as stored";
    return false;
}

bool InflateExactly(const std::string& data, std::size_t expected, std::string& content)
{
    // No entry of the game holds more than this; a damaged size word must not
    // make us reserve gigabytes.
    constexpr std::size_t kLargestContent = 64u << 20;
    if (expected > kLargestContent)
        return false;
    // The string is sized first so that zlib writes straight into it.
    content.assign(expected, '\0');
    CInflateStream inflater;
    if (!inflater.Ready())
        throw std::bad_alloc(); // zlib cannot start only without memory
    z_stream& stream = *inflater;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(content.data());
    stream.avail_out = static_cast<uInt>(expected);
    // One byte of room more than expected would show a longer stream; none is
    // needed: a stream that wants more output stops with Z_BUF_ERROR or Z_OK.
    const int status = inflate(&stream, Z_FINISH);
    // This fails when the stream is short, runs longer, or is followed by trailing bytes in data.
    return status == Z_STREAM_END && stream.avail_out == 0 && stream.avail_in == 0;
}

std::string Deflate(const std::string& content)
{
    // compressBound gives the worst case, so compress2 cannot run out of room; the string is
    // trimmed to the real size afterwards.
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    std::string payload(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(payload.data()), &size, reinterpret_cast<const Bytef*>(content.data()),
                  static_cast<uLong>(content.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::bad_alloc(); // its only failure with a bound-sized buffer
    payload.resize(size);
    return payload;
}

std::string EncodeContent(const std::string& content, std::uint8_t* header)
{
    // This is read before any header word is rewritten. In an uncompressed entry, a word 0 that
    // equals word 6 is not taken as mirroring it.
    const bool mirrors =
        HeaderWord(header, kMirrorWord) == HeaderWord(header, kContentSizeWord) && IsCompressed(header);
    std::string payload = content;
    std::uint32_t contentSizeWord = 0;
    // Empty content is stored as it is even in a compressed entry, so word 6 becomes 0 and the
    // entry reads back as uncompressed. For example, storing 800 bytes in an entry whose words 0
    // and 6 were both 500 sets words 6 and 0 to 800 and word 1 to the deflated size.
    if (IsCompressed(header) && !content.empty()) {
        payload = Deflate(content);
        contentSizeWord = static_cast<std::uint32_t>(content.size());
    }
    SetHeaderWord(header, kStoredSizeWord, static_cast<std::uint32_t>(payload.size()));
    SetHeaderWord(header, kContentSizeWord, contentSizeWord);
    if (mirrors)
        SetHeaderWord(header, kMirrorWord, contentSizeWord);
    return payload;
}
