/*
 * Builds the benchmark fixtures. GameShape describes an LOD archive by variant, entry count,
 * payload sizes, which entries a patch replaces and how their sizes change, and derives names,
 * sizes and byte totals from those fields alone. CBenchGame makes a temporary folder, writes the
 * original archive and the patch there, links the original into the game folder, applies the patch
 * once in process and checks the result, recording any failure in m_error instead of throwing.
 * ResetArchive or ResetCopy runs before each timed pass so every pass starts from the unpatched
 * original or an absent copy. Sizes, order and fill bytes come from fixed seeds, so every run
 * builds the same files.
 */
#include "BenchGame.h"

#include "FileStream.h"
#include "InstallSequence.h"
#include "LodFormat.h"
#include "NullStatusSink.h"
#include "PatchWriter.h"
#include "PosixSystem.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t kArchiveWord1 = 0x11111111;
constexpr std::uint32_t kPatchedWord1 = 0xA1A1A1A1;
constexpr std::uint32_t kPatchedWord6 = 0xB6B6B6B6;
constexpr std::size_t kWriteChunk = 1 << 20;
constexpr std::uint32_t kClusters = 10;

// Short enough for MMVI's 16-byte name field, with its NUL.
std::string EntryName(std::uint32_t index)
{
    // Even a ten-digit index gives 18 characters, so 32 bytes never truncates; names stay 13
    // characters only while the index is below 100000.
    char name[32];
    std::snprintf(name, sizeof name, "bmp_%05u.bmp", static_cast<unsigned>(index));
    return name;
}

// Every other patch name is in capitals, so that matching has to fold case.
std::string PatchName(std::uint32_t index)
{
    std::string name = EntryName(index);
    // Odd indices are upper-cased, e.g. 3 gives BMP_00003.BMP.
    if (index % 2 != 0)
        std::transform(name.begin(), name.end(), name.begin(), [](char c) { return std::toupper(c); });
    return name;
}

// splitmix64: the same sizes on every run, no pattern in them.
std::uint64_t Mix(std::uint64_t value)
{
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

// xorshift64: bytes no file system can compress or share.
void FillPattern(std::uint64_t& state, char* data, std::size_t count)
{
    // Each step yields eight bytes and the last copies only what remains, so count need not be a
    // multiple of eight; state carries over between calls, so all chunks and entries continue one
    // stream.
    for (std::size_t i = 0; i < count; i += sizeof state) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(data + i, &state, std::min(sizeof state, count - i));
    }
}

// The rows' names of the enumerators, in their order.
constexpr const char* kPlacementNames[] = {"contiguous", "spread", "clustered"};
constexpr const char* kSizeChangeNames[] = {"smaller", "equal", "larger"};

template <typename Enum, std::size_t N>
const char* NameOf(Enum value, const char* const (&names)[N])
{
    // An enumerator past the table's end gives an empty name rather than reading beyond it.
    const auto index = static_cast<std::size_t>(value);
    return index < N ? names[index] : "";
}

bool WriteEntryData(CFileStream& out, LodVariant variant, std::uint32_t index, std::uint32_t payloadBytes,
                    bool plainContent, std::uint64_t& pattern, std::vector<char>& chunk)
{
    // Zero-filled so the name field written from it is padded with zeros after the name's
    // characters.
    char nameCopy[64] = {};
    const std::string name = EntryName(index);
    std::memcpy(nameCopy, name.data(), name.size());
    std::uint8_t header[kEntryHeaderBytes];
    // Header bytes start as 0, 1, 2, ... so each field differs; word 1 then carries kArchiveWord1,
    // which CheckApplied tells apart from kPatchedWord1, or, with plainContent, the payload size,
    // with the word at offset 24 zeroed.
    for (std::size_t i = 0; i < sizeof header; ++i)
        header[i] = static_cast<std::uint8_t>(i);
    StoreU32(header + 4, plainContent ? payloadBytes : kArchiveWord1);
    if (plainContent)
        StoreU32(header + 24, 0);
    if (!out.Write(nameCopy, LayoutOf(variant).nameBytes) || !out.Write(header, sizeof header))
        return false;
    // Streams the payload through the reusable chunk: a 200 KiB payload with the 1 MiB chunk is
    // one write, the 48 MiB huge entry 48 writes.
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

std::string GameShape::Name() const
{
    // E.g. MMVIII, spread, equal, huge entry kept gives MMVIII/spread/equal/huge_kept; when
    // hugeEntry is not below entryCount the suffix is left off.
    std::string name = variant == LodVariant::MMVIII ? "MMVIII/" : "MMVI/";
    name += NameOf(placement, kPlacementNames);
    name += "/";
    name += NameOf(sizeChange, kSizeChangeNames);
    if (hugeEntry < entryCount)
        name += hugeReplaced ? "/huge_replaced" : "/huge_kept";
    return name;
}

std::uint32_t GameShape::PayloadBytes(std::uint32_t index) const
{
    if (index == hugeEntry)
        return hugePayloadBytes;
    // Sizes lie in [min, max] inclusive and depend only on the index: min 64 KiB and max 256 KiB
    // add Mix(index) % 196609 to 65536.
    return minPayloadBytes + static_cast<std::uint32_t>(Mix(index) % (maxPayloadBytes - minPayloadBytes + 1));
}

// The huge entry, made smaller, becomes an ordinary one.
std::uint32_t GameShape::NewPayloadBytes(std::uint32_t index) const
{
    const std::uint32_t old = PayloadBytes(index);
    switch (sizeChange) {
    case SizeChange::Smaller:
        // The huge entry shrinks to the midpoint of the ordinary range, (64 KiB + 256 KiB) / 2 =
        // 160 KiB; others halve, and Larger grows each by half, 100000 to 150000.
        return index == hugeEntry ? (minPayloadBytes + maxPayloadBytes) / 2 : old / 2;
    case SizeChange::Equal:
        return old;
    case SizeChange::Larger:
        return old + old / 2;
    }
    return old;
}

std::vector<std::uint32_t> GameShape::Replaced() const
{
    std::vector<bool> replaced(entryCount);
    // replacedCount above entryCount is clamped, so the placements below never index past the
    // table.
    const std::uint32_t count = std::min(replacedCount, entryCount);
    if (count > 0) {
        switch (placement) {
        case Placement::Contiguous:
            // One run centred in the archive: 2700 entries and 270 replaced mark 1215 through
            // 1484.
            for (std::uint32_t i = 0; i < count; ++i)
                replaced[(entryCount - count) / 2 + i] = true;
            break;
        case Placement::Spread:
            // Even steps, the product taken in 64 bits; 2700 and 270 mark 0, 10, ..., 2690, and
            // NamesShape's half marks every other entry.
            for (std::uint32_t i = 0; i < count; ++i)
                replaced[static_cast<std::uint64_t>(i) * entryCount / count] = true;
            break;
        case Placement::Clustered:
            // Ten runs centred at odd twentieths of the archive, the remainder one each to the
            // first clusters: 270 gives 27 per run, the first from 135, the last from 2565; a run
            // stops at the archive's end.
            for (std::uint32_t c = 0; c < kClusters; ++c) {
                const std::uint32_t length = count / kClusters + (c < count % kClusters ? 1 : 0);
                const std::uint64_t start = (2 * std::uint64_t{c} + 1) * entryCount / (2 * kClusters);
                for (std::uint32_t i = 0; i < length && start + i < entryCount; ++i)
                    replaced[start + i] = true;
            }
            break;
        }
    }
    // The huge entry's flag overrides placement: spread over 2700 marks 900, which hugeReplaced
    // false then unmarks, leaving 269 replacements.
    if (hugeEntry < entryCount)
        replaced[hugeEntry] = hugeReplaced;
    std::vector<std::uint32_t> indices;
    for (std::uint32_t i = 0; i < entryCount; ++i)
        if (replaced[i])
            indices.push_back(i);
    return indices;
}

std::uint64_t GameShape::ArchiveBytes() const
{
    const LodLayout layout = LayoutOf(variant);
    // The head area up to the directory, then one record and one prefix per entry, then every
    // payload.
    std::uint64_t bytes = kLodDirectoryStart + std::uint64_t{entryCount} * (layout.recordBytes + layout.prefixBytes);
    for (std::uint32_t i = 0; i < entryCount; ++i)
        bytes += PayloadBytes(i);
    return bytes;
}

std::uint64_t GameShape::PatchedArchiveBytes() const
{
    std::uint64_t bytes = ArchiveBytes();
    // Cannot wrap below zero: bytes already includes each old payload before it is subtracted.
    for (std::uint32_t index : Replaced())
        bytes = bytes - PayloadBytes(index) + NewPayloadBytes(index);
    return bytes;
}

GameShape LargeGameShape()
{
    GameShape shape;
    // 2699 entries averaging about 160 KiB plus the 48 MiB one come to roughly 470 MiB.
    shape.entryCount = 2700;
    shape.minPayloadBytes = 64u << 10;
    shape.maxPayloadBytes = 256u << 10;
    shape.replacedCount = 270;
    shape.hugeEntry = 900;
    shape.hugePayloadBytes = 48u << 20;
    return shape;
}

CBenchGame::CBenchGame(const std::string& parent, const GameShape& shape) : m_shape(shape)
{
    std::string pattern = parent + "/lodpatch-bench-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, which is why pattern then names the new folder.
    if (::mkdtemp(pattern.data()) == nullptr) {
        m_error = "cannot make a folder in " + parent;
        return;
    }
    m_root = pattern + "/";
    std::error_code error;
    std::filesystem::create_directories(m_root + "game/data", error);
    // The archive, its rewrite beside it, the copy and the patch.
    const std::uint64_t needed = 4 * std::max(shape.ArchiveBytes(), shape.PatchedArchiveBytes()) + (64u << 20);
    const std::filesystem::space_info space = std::filesystem::space(m_root, error);
    // The chain stops at the first failure, so m_error names the earliest step that failed, and an
    // empty m_error means the patch applied and checked once; create_directories' error is
    // overwritten by space, so a failure there shows up when the writes fail.
    if (error)
        m_error = "cannot use " + m_root;
    else if (space.available < needed)
        m_error = "needs " + std::to_string(needed >> 20) + " MiB free in " + parent;
    else if (!WriteArchive() || !WritePatch() || !ResetArchive())
        m_error = "cannot write the fixtures in " + m_root;
    else if (!ApplyInProcess() || !CheckApplied())
        m_error = "the patch did not apply as built";
}

CBenchGame::~CBenchGame()
{
    std::error_code ignored;
    // An empty m_root means mkdtemp failed and there is nothing to remove; m_keep leaves the
    // folder for inspection.
    if (!m_root.empty() && !m_keep)
        std::filesystem::remove_all(m_root, ignored);
}

bool CBenchGame::ResetArchive() const
{
    // A missing archive is no error; the new hard link shares the original's blocks, so a reset
    // writes no payload.
    if (::unlink(ArchivePath().c_str()) != 0 && errno != ENOENT)
        return false;
    return ::link(OriginalPath().c_str(), ArchivePath().c_str()) == 0;
}

bool CBenchGame::ResetCopy() const
{
    // ENOENT counts as success, so the first pass, with no copy yet, resets.
    return ::unlink(CopyPath().c_str()) == 0 || errno == ENOENT;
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
    const LodVariant variant = m_shape.variant;
    const LodLayout layout = LayoutOf(variant);
    CFileStream out;
    if (!out.Open(OriginalPath(), "wb"))
        return false;
    // A zeroed head with the version text at offset 4; WriteLodHead fills in the fields of head.
    std::uint8_t headBytes[kLodHeadBytes] = {};
    const char* version = variant == LodVariant::MMVIII ? "MMVIII" : "MMVI";
    std::memcpy(headBytes + 4, version, std::strlen(version));
    LodHead head;
    head.directoryOffset = kLodDirectoryStart;
    // Everything from the directory start to the end; about 470 MiB fits the 32-bit field.
    head.contentSize = static_cast<std::uint32_t>(m_shape.ArchiveBytes() - kLodDirectoryStart);
    head.entryCount = m_shape.entryCount;
    if (!WriteLodHead(out, headBytes, head))
        return false;

    // The first payload begins after all records, and each entry's size adds its prefix to its
    // payload, so offsets follow the order the data is written in below.
    std::uint32_t offset = m_shape.entryCount * layout.recordBytes;
    for (std::uint32_t i = 0; i < m_shape.entryCount; ++i) {
        LodEntry entry;
        const std::string name = EntryName(i);
        std::copy(name.begin(), name.end(), entry.name.begin());
        entry.word3 = i;
        const std::uint32_t size = layout.prefixBytes + m_shape.PayloadBytes(i);
        if (!WriteLodRecord(out, entry, offset, size, variant))
            return false;
        offset += size;
    }

    std::vector<char> chunk(kWriteChunk);
    std::uint64_t pattern = 0x9E3779B97F4A7C15ull;
    for (std::uint32_t i = 0; i < m_shape.entryCount; ++i)
        if (!WriteEntryData(out, variant, i, m_shape.PayloadBytes(i), m_shape.plainContent, pattern, chunk))
            return false;
    // On the disk before any timing starts, so that no write-back of it competes.
    return out.Commit() && out.Close();
}

// Replacements come in shuffled order; a patch is built in memory, so it
// stays well below the archive's size.
bool CBenchGame::WritePatch() const
{
    std::vector<std::uint32_t> replaced = m_shape.Replaced();
    // The fixed seed gives the same shuffled order on every run.
    std::shuffle(replaced.begin(), replaced.end(), std::mt19937(7));

    CPatchWriter patch;
    patch.AddSection(kArchiveName);
    // A seed of its own, so replacement payloads differ from the bytes they replace.
    std::uint64_t pattern = 0xD1B54A32D192ED03ull;
    for (std::uint32_t index : replaced) {
        CPatchWriter::Entry entry;
        entry.name = PatchName(index);
        entry.kind = index % 3 == 0 ? 1 : 0;
        // kPatchedWord1 is the mark CheckApplied counts to tell replaced entries from originals.
        entry.headerWord1 = kPatchedWord1;
        entry.headerWord6 = kPatchedWord6;
        entry.payload.resize(m_shape.NewPayloadBytes(index));
        FillPattern(pattern, entry.payload.data(), entry.payload.size());
        patch.Add(std::move(entry));
    }
    const std::string bytes = patch.Build();
    CFileStream out;
    return out.Open(PatchPath(), "wb") && out.Write(bytes.data(), bytes.size()) && out.Commit() && out.Close();
}

// Every replacement took its place, and the archive has the size it should.
bool CBenchGame::CheckApplied() const
{
    CFileStream archive;
    LodHead head;
    std::vector<LodEntry> entries;
    const LodVariant variant = m_shape.variant;
    // Variant, head, directory and exact patched size are checked before any entry is read.
    if (!archive.Open(ArchivePath(), "rb") || ReadLodVariant(archive) != variant || !ReadLodHead(archive, head) ||
        !ReadLodDirectory(archive, head, variant, entries) || archive.Size() != m_shape.PatchedArchiveBytes())
        return false;
    std::uint32_t patched = 0;
    for (const LodEntry& entry : entries) {
        std::uint8_t nameCopy[64];
        std::uint8_t header[kEntryHeaderBytes];
        if (!ReadEntryPrefix(archive, entry, variant, nameCopy, header))
            return false;
        // Matching Replaced().size() means every replacement landed and no original gained the
        // mark.
        patched += LoadU32(header + 4) == kPatchedWord1 ? 1 : 0;
    }
    return patched == m_shape.Replaced().size();
}
