#include "BenchGame.h"

#include "FileStream.h"
#include "InstallSequence.h"
#include "LodFormat.h"
#include "NullStatusSink.h"
#include "PatchWriter.h"
#include "PosixSystem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace {

constexpr LodVariant kVariant = LodVariant::MMVIII;
constexpr std::uint32_t kArchiveWord1 = 0x11111111;
constexpr std::uint32_t kPatchedWord1 = 0xA1A1A1A1;
constexpr std::uint32_t kPatchedWord6 = 0xB6B6B6B6;
constexpr std::size_t kWriteChunk = 1 << 20;

std::string EntryName(std::uint32_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "bitmap_%05u.bmp", static_cast<unsigned>(index));
    return name;
}

// Every other patch name is in capitals, so that matching has to fold case.
std::string PatchName(std::uint32_t index)
{
    std::string name = EntryName(index);
    if (index % 2 != 0)
        std::transform(name.begin(), name.end(), name.begin(), [](char c) { return std::toupper(c); });
    return name;
}

// xorshift64: bytes no file system can compress or share.
void FillPattern(std::uint64_t& state, char* data, std::size_t count)
{
    for (std::size_t i = 0; i < count; i += sizeof state) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(data + i, &state, std::min(sizeof state, count - i));
    }
}

std::uint32_t PayloadBytes(const GameShape& shape, std::uint32_t index)
{
    return index == shape.largeEntry ? shape.largePayloadBytes : shape.payloadBytes;
}

bool WriteEntryData(CFileStream& out, std::uint32_t index, std::uint32_t payloadBytes, std::uint64_t& pattern,
                    std::vector<char>& chunk)
{
    char nameCopy[64] = {};
    const std::string name = EntryName(index);
    std::memcpy(nameCopy, name.data(), name.size());
    std::uint8_t header[kEntryHeaderBytes];
    for (std::size_t i = 0; i < sizeof header; ++i)
        header[i] = static_cast<std::uint8_t>(i);
    StoreU32(header + 4, kArchiveWord1);
    if (!out.Write(nameCopy, LayoutOf(kVariant).nameBytes) || !out.Write(header, sizeof header))
        return false;
    for (std::uint32_t left = payloadBytes; left > 0;) {
        const std::size_t count = std::min<std::size_t>(left, chunk.size());
        FillPattern(pattern, chunk.data(), count);
        if (!out.Write(chunk.data(), count))
            return false;
        left -= static_cast<std::uint32_t>(count);
    }
    return true;
}

} // namespace

GameShape LargeGameShape()
{
    constexpr std::uint64_t kArchiveBytes = 450ull << 20;
    GameShape shape;
    shape.entryCount = 3000;
    shape.replaceStride = 10;
    shape.largeEntry = 1501;
    shape.largePayloadBytes = 48u << 20;
    const LodLayout layout = LayoutOf(kVariant);
    const std::uint64_t fixed = kLodDirectoryStart +
                                std::uint64_t{shape.entryCount} * (layout.recordBytes + layout.prefixBytes) +
                                shape.largePayloadBytes;
    shape.payloadBytes = static_cast<std::uint32_t>((kArchiveBytes - fixed) / (shape.entryCount - 1));
    return shape;
}

std::uint64_t GameShape::ArchiveBytes() const
{
    const LodLayout layout = LayoutOf(kVariant);
    std::uint64_t bytes = kLodDirectoryStart + std::uint64_t{entryCount} * (layout.recordBytes + layout.prefixBytes);
    bytes += std::uint64_t{entryCount} * payloadBytes;
    if (largeEntry < entryCount)
        bytes += std::uint64_t{largePayloadBytes} - payloadBytes;
    return bytes;
}

CBenchGame::CBenchGame(const std::string& parent, const GameShape& shape) : m_shape(shape)
{
    std::string pattern = parent + "/lodpatch-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        m_error = "cannot make a folder in " + parent;
        return;
    }
    m_root = pattern + "/";
    std::error_code error;
    std::filesystem::create_directories(m_root + "game/data", error);
    // The archive, its rewrite beside it, the copy and the patch.
    const std::uint64_t needed = 4 * shape.ArchiveBytes() + (64u << 20);
    const std::filesystem::space_info space = std::filesystem::space(m_root, error);
    if (error)
        m_error = "cannot use " + m_root;
    else if (space.available < needed)
        m_error = "needs " + std::to_string(needed >> 20) + " MiB free in " + parent;
    else if (!WriteArchive() || !WritePatch())
        m_error = "cannot write the fixtures in " + m_root;
    else if (!ApplyInProcess() || !CheckApplied())
        m_error = "the patch did not apply as built";
}

CBenchGame::~CBenchGame()
{
    std::error_code ignored;
    if (!m_root.empty() && !m_keep)
        std::filesystem::remove_all(m_root, ignored);
}

bool CBenchGame::ApplyInProcess() const
{
    CNullStatusSink sink;
    CPosixSystem system;
    CInstallSequence sequence(sink, system);
    sequence.m_strGameDir = GameDir();
    sequence.m_strPatchPath = PatchPath();
    return sequence.ApplyPatch(1);
}

// Streamed entry by entry through the engine's own record writers: a 450 MiB
// archive never sits in memory.
bool CBenchGame::WriteArchive() const
{
    const LodLayout layout = LayoutOf(kVariant);
    CFileStream out;
    if (!out.Open(ArchivePath(), "wb"))
        return false;
    std::uint8_t headBytes[kLodHeadBytes] = {};
    std::memcpy(headBytes + 4, "MMVIII", 6);
    LodHead head;
    head.directoryOffset = kLodDirectoryStart;
    head.contentSize = static_cast<std::uint32_t>(m_shape.ArchiveBytes() - kLodDirectoryStart);
    head.entryCount = m_shape.entryCount;
    if (!WriteLodHead(out, headBytes, head))
        return false;

    std::uint32_t offset = m_shape.entryCount * layout.recordBytes;
    for (std::uint32_t i = 0; i < m_shape.entryCount; ++i) {
        LodEntry entry;
        const std::string name = EntryName(i);
        std::copy(name.begin(), name.end(), entry.name.begin());
        entry.word3 = i;
        const std::uint32_t size = layout.prefixBytes + PayloadBytes(m_shape, i);
        if (!WriteLodRecord(out, entry, offset, size, kVariant))
            return false;
        offset += size;
    }

    std::vector<char> chunk(kWriteChunk);
    std::uint64_t pattern = 0x9E3779B97F4A7C15ull;
    for (std::uint32_t i = 0; i < m_shape.entryCount; ++i)
        if (!WriteEntryData(out, i, PayloadBytes(m_shape, i), pattern, chunk))
            return false;
    // On the disk before any timing starts, so that no write-back of it competes.
    return out.Commit() && out.Close();
}

// Replacements come in shuffled order, payloads of the sizes they replace.
bool CBenchGame::WritePatch() const
{
    std::vector<std::uint32_t> replaced;
    for (std::uint32_t i = 0; i < m_shape.entryCount; i += m_shape.replaceStride)
        replaced.push_back(i);
    std::shuffle(replaced.begin(), replaced.end(), std::mt19937(7));

    CPatchWriter patch;
    patch.AddSection(kArchiveName);
    std::uint64_t pattern = 0xD1B54A32D192ED03ull;
    for (std::uint32_t index : replaced) {
        CPatchWriter::Entry entry;
        entry.name = PatchName(index);
        entry.kind = index % 3 == 0 ? 1 : 0;
        entry.headerWord1 = kPatchedWord1;
        entry.headerWord6 = kPatchedWord6;
        entry.payload.resize(PayloadBytes(m_shape, index));
        FillPattern(pattern, entry.payload.data(), entry.payload.size());
        patch.Add(std::move(entry));
    }
    const std::string bytes = patch.Build();
    CFileStream out;
    return out.Open(PatchPath(), "wb") && out.Write(bytes.data(), bytes.size()) && out.Commit() && out.Close();
}

// Every replacement took its place, and the archive kept its size.
bool CBenchGame::CheckApplied() const
{
    CFileStream archive;
    LodHead head;
    std::vector<LodEntry> entries;
    if (!archive.Open(ArchivePath(), "rb") || ReadLodVariant(archive) != kVariant || !ReadLodHead(archive, head) ||
        !ReadLodDirectory(archive, head, kVariant, entries) || archive.Size() != m_shape.ArchiveBytes())
        return false;
    std::uint32_t patched = 0;
    for (const LodEntry& entry : entries) {
        std::uint8_t nameCopy[64];
        std::uint8_t header[kEntryHeaderBytes];
        if (!ReadEntryPrefix(archive, entry, kVariant, nameCopy, header))
            return false;
        patched += LoadU32(header + 4) == kPatchedWord1 ? 1 : 0;
    }
    return patched == m_shape.ReplacedCount();
}
