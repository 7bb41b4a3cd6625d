/*
 * Opens a LOD archive, reads its variant, head and directory once, and then serves each entry's
 * bytes from disk only when asked. Most per-entry methods first call ReadEntryPrefix, which leaves
 * the shared m_archive stream at the entry's payload, and then stream that payload through
 * CopyInChunks or ReadInChunks with a buffer of at most 64 KiB. Compressed payloads go through
 * InflatePayload instead. CopyContent, ReadContent and ContentIs all run through
 * ForEachContentChunk, which hands each piece to a sink callback, so a large entry is never held
 * whole. Open must succeed before any other member is used, and each call moves the stream's
 * position. The free functions at the end map between entry names and file names.
 */
#include "ArchiveReader.h"

#include "AsciiCase.h"
#include "Cp1250.h"
#include "EntryCompression.h"
#include "FailureDetail.h"
#include "StreamChunks.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// Upper bound on any staging buffer. BufferFor shrinks it for small entries, so a 100-byte payload
// gets 100 bytes and a 1 MiB payload gets 64 KiB.
constexpr std::size_t kCopyBuffer = 64 * 1024;

std::vector<std::uint8_t> BufferFor(std::uint64_t count)
{
    // The min is taken in 64 bits before the cast, so a count wider than size_t is clamped rather
    // than truncated.
    return std::vector<std::uint8_t>(static_cast<std::size_t>(std::min<std::uint64_t>(count, kCopyBuffer)));
}

// True only when CopyInChunks moved all count bytes. The stream must already stand at the first
// byte to copy.
bool CopyBytes(CFileStream& in, std::uint64_t count, CFileStream& out)
{
    std::vector<std::uint8_t> buffer = BufferFor(count);
    return CopyInChunks(in, count, out, buffer) == ChunkRun::Done;
}

} // namespace

bool CArchiveReader::Open(const std::string& path, std::string& error, Variants variants)
{
    if (!m_archive.Open(path, "rb")) {
        error = "cannot open \"" + path + "\": " + m_archive.ErrorText();
        return false;
    }
    const bool any = variants == Variants::Any;
    // ReadAnyLodVariant also accepts GameMMVI and MMVII. The narrower reader limits Open to the
    // two variants that can be rewritten, and the error text below names whichever set was asked
    // for.
    const std::optional<LodVariant> variant = any ? ReadAnyLodVariant(m_archive) : ReadLodVariant(m_archive);
    if (!variant) {
        error =
            "\"" + path + "\" is not " +
            (any ? "a LOD archive of the game (MMVI, MMVIII, GameMMVI or MMVII)" : "an MMVI or MMVIII LOD archive");
        return false;
    }
    m_variant = *variant;
    // The index is read with the variant just detected, and it fills m_head and m_entries.
    if (const ReadResult read = ReadLodIndex(m_archive, m_variant, m_head, m_entries); !read) {
        error = "the archive \"" + path + "\" is damaged: " + ReasonFor(read);
        return false;
    }
    return true;
}

bool CArchiveReader::CheckWritable(const std::string& path, std::string& error) const
{
    if (!IsReadOnly())
        return true;
    error = "\"" + path + "\" is a " + LodVariantName(m_variant) +
            " archive, which lodpatch reads (list, extract) but does not write: the installer and apply "
            "rewrite MMVI and MMVIII archives only, so no patch can carry a change to it";
    return false;
}

bool CArchiveReader::CopyEntry(const LodEntry& entry, bool whole, CFileStream& out)
{
    // Stored bytes begin at kLodDirectoryStart plus the directory offset and span entry.size,
    // which covers name copy, header and payload.
    if (whole)
        return m_archive.Seek(std::uint64_t{kLodDirectoryStart} + entry.offset) &&
               CopyBytes(m_archive, entry.size, out);
    // Scratch space for ReadEntryPrefix. Only the stream position it leaves matters here, so that
    // payloadSize bytes follow.
    std::uint8_t nameCopy[64];
    std::uint8_t header[kEntryHeaderBytes];
    return ReadEntryPrefix(m_archive, entry, m_variant, nameCopy, header) &&
           CopyBytes(m_archive, entry.payloadSize, out);
}

bool CArchiveReader::ForEachContentChunk(const LodEntry& entry, const ContentSink& sink, std::string& problem)
{
    std::uint8_t nameCopy[64];
    std::uint8_t header[kEntryHeaderBytes];
    if (!ReadEntryPrefix(m_archive, entry, m_variant, nameCopy, header))
        return false;
    // Read-only variants have no prefix bytes, and their entries are plain files or the game's own
    // block, so they get their own route.
    if (IsReadOnly())
        return ForEachFileChunk(entry, sink, problem);
    if (IsCompressed(header))
        return InflatePayload(m_archive, entry.payloadSize, header, sink, problem);
    // An uncompressed payload is passed to the sink as stored.
    std::vector<std::uint8_t> buffer = BufferFor(entry.payloadSize);
    return ReadInChunks(m_archive, entry.payloadSize, buffer, sink) == ChunkRun::Done;
}

// A GameMMVI or MMVII entry is a file as it is, or the game's compressed
// block: the word 91969, "mvii", the stored size, the content's size (0: the
// stored bytes are the content), then the stored bytes, one zlib stream.
bool CArchiveReader::ForEachFileChunk(const LodEntry& entry, const ContentSink& sink, std::string& problem)
{
    constexpr std::uint32_t kBlockHead = 16;
    constexpr std::uint32_t kBlockVersion = 91969;
    std::uint8_t head[kBlockHead];
    // Remembered so that a payload which is not a block can be re-read from its first byte after
    // the 16-byte probe.
    const std::uint64_t start = m_archive.Tell();
    // The && chain short-circuits: an entry under 16 bytes is never probed, and a failed read also
    // counts as no block, which then takes the raw path below.
    const bool block = entry.payloadSize >= kBlockHead && m_archive.Read(head, sizeof head) &&
                       LoadU32(head) == kBlockVersion && std::memcmp(head + 4, "mvii", 4) == 0;
    std::vector<std::uint8_t> buffer = BufferFor(entry.payloadSize);
    if (!block)
        return m_archive.Seek(start) && ReadInChunks(m_archive, entry.payloadSize, buffer, sink) == ChunkRun::Done;
    // Some of the game's writers put the entry's whole size where the stored size goes.
    const std::uint32_t left = entry.payloadSize - kBlockHead;
    // Example: with payloadSize 1000, left is 984. A stored-size field of 1000 becomes 984, while
    // a field of 500 is used as given.
    const std::uint32_t storedSize = LoadU32(head + 8) == entry.payloadSize ? left : LoadU32(head + 8);
    // A stored size past the entry's end is refused with a message. For example, 2000 claimed in a
    // 1000-byte entry gives "says 2000 bytes follow, but 984 do".
    if (storedSize > left) {
        problem = "its compressed block says " + std::to_string(storedSize) + " bytes follow, but " +
                  std::to_string(left) + " do";
        return false;
    }
    // A zeroed entry header that carries only the content size, so InflatePayload can be given the
    // block's fields in the layout it reads.
    std::uint8_t header[kEntryHeaderBytes] = {};
    SetHeaderWord(header, kContentSizeWord, LoadU32(head + 12));
    // A content size of 0 means the stored bytes are the content itself. Only storedSize bytes are
    // passed on.
    if (LoadU32(head + 12) == 0)
        return ReadInChunks(m_archive, storedSize, buffer, sink) == ChunkRun::Done;
    return InflatePayload(m_archive, storedSize, header, sink, problem);
}

bool CArchiveReader::CopyContent(const LodEntry& entry, CFileStream& out, std::string& problem)
{
    // Each piece is written straight to out. A failed write ends the copy and leaves problem as it
    // is.
    return ForEachContentChunk(
        entry, [&out](const std::uint8_t* data, std::size_t size) { return out.Write(data, size); }, problem);
}

bool CArchiveReader::ReadContent(const LodEntry& entry, std::string& content, std::string& problem)
{
    // Cleared first so that content ends up holding only this entry's bytes. The sink below
    // accepts every piece.
    content.clear();
    return ForEachContentChunk(
        entry,
        [&content](const std::uint8_t* data, std::size_t size) {
            content.append(reinterpret_cast<const char*>(data), size);
            return true;
        },
        problem);
}

bool CArchiveReader::IsLargeData(const LodEntry& entry)
{
    // 16u << 20 is 16,777,216 bytes, compared with entry.size, the stored size including name copy
    // and header.
    constexpr std::uint32_t kHeldEntryBytes = 16u << 20;
    std::uint8_t nameCopy[64];
    std::uint8_t header[kEntryHeaderBytes];
    // The name is folded, so "PAL" prefixes and ".FNT" endings match as well.
    const std::string name = FoldedAscii(NameOf(entry));
    const bool fontOrPalette =
        name.rfind("pal", 0) == 0 || (name.size() > 4 && name.substr(name.size() - 4) == ".fnt");
    // The size and name tests come first, so ReadEntryPrefix touches the disk only for big entries
    // that are neither fonts nor palettes.
    return entry.size > kHeldEntryBytes && !fontOrPalette &&
           ReadEntryPrefix(m_archive, entry, m_variant, nameCopy, header) && !IsCompressed(header);
}

bool CArchiveReader::PayloadIs(const LodEntry& entry, const std::string& path)
{
    CFileStream file;
    std::uint8_t nameCopy[64];
    std::uint8_t header[kEntryHeaderBytes];
    // The sizes are compared before anything is read, so a file of another length is refused at
    // once.
    if (!file.Open(path, "rb") || file.Size() != entry.payloadSize ||
        !ReadEntryPrefix(m_archive, entry, m_variant, nameCopy, header))
        return false;
    std::vector<std::uint8_t> mine = BufferFor(entry.payloadSize);
    // Sized like mine, so that each piece ReadInChunks hands over fits.
    std::vector<std::uint8_t> theirs(mine.size());
    // Stops at the first piece that differs or at a short read of the file.
    return ReadInChunks(m_archive, entry.payloadSize, mine, [&](const std::uint8_t* data, std::size_t size) {
               return file.Read(theirs.data(), size) && std::memcmp(data, theirs.data(), size) == 0;
           }) == ChunkRun::Done;
}

bool CArchiveReader::ContentIs(const LodEntry& entry, const std::string& path)
{
    CFileStream file;
    if (!file.Open(path, "rb"))
        return false;
    std::vector<std::uint8_t> theirs;
    // The content's length is unknown until it is inflated, so the bytes passed are counted. A
    // file longer than the content would otherwise match.
    std::uint64_t compared = 0;
    std::string problem;
    const bool same = ForEachContentChunk(
        entry,
        [&](const std::uint8_t* data, std::size_t size) {
            theirs.resize(size);
            compared += size;
            return file.Read(theirs.data(), size) && std::memcmp(data, theirs.data(), size) == 0;
        },
        problem);
    return same && compared == file.Size();
}

bool CArchiveReader::ReadStored(const LodEntry& entry, std::string& stored)
{
    // Unlike CopyEntry, this holds all entry.size stored bytes in memory at once.
    stored.assign(entry.size, '\0');
    return m_archive.Seek(std::uint64_t{kLodDirectoryStart} + entry.offset) &&
           m_archive.Read(stored.data(), entry.size);
}

bool CArchiveReader::ReadHeadBytes(std::uint8_t (&head)[kLodHeadBytes])
{
    // The head is read from offset 0, wherever the stream stood before.
    return m_archive.Seek(0) && m_archive.Read(head, kLodHeadBytes);
}

ReadResult CArchiveReader::ReadPrefix(const LodEntry& entry, std::uint8_t (&nameCopy)[64],
                                      std::uint8_t (&header)[kEntryHeaderBytes])
{
    return ReadEntryPrefix(m_archive, entry, m_variant, nameCopy, header);
}

bool IsLodName(const std::string& name)
{
    // Requires at least one character before the extension, so ".lod" alone is not a LOD name.
    return name.size() > 4 && EqualsAsciiNoCase(std::string_view(name).substr(name.size() - 4), ".lod");
}

std::string FolderOfArchive(const std::string& archiveFileName)
{
    // Example: "Icons.LOD" gives "Icons". A name without .lod is returned unchanged.
    return IsLodName(archiveFileName) ? archiveFileName.substr(0, archiveFileName.size() - 4) : archiveFileName;
}

bool NamePicks(const std::string& wanted, const std::string& entryName)
{
    // The raw bytes are tried first, then their UTF-8 form, so a name typed in either encoding
    // matches. Only A to Z are folded.
    return EqualsAsciiNoCase(entryName, wanted) || EqualsAsciiNoCase(Cp1250ToUtf8(entryName), wanted);
}

std::string EntryFileName(const std::string& entryName)
{
#ifdef _WIN32
    return entryName;
#else
    const std::string utf8 = Cp1250ToUtf8(entryName);
    // If the conversion contains the replacement character, some byte had no Windows-1250
    // character, so the raw bytes are kept.
    return utf8.find("\xEF\xBF\xBD") == std::string::npos ? utf8 : entryName; // U+FFFD: an undefined byte
#endif
}
