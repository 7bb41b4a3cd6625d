/*
 * Rewrites one LOD archive with a patch section's entries. Check reads the archive's variant and
 * index, ties each entry to a patch entry of the same name (or -1), and plans the 32-bit content
 * size. Rewrite writes head, directory and payloads to a temporary file, commits it, and reads its
 * head and directory back against the plan. Only then does the journal put the file in the
 * archive's place; m_failure records the action, path and reason of any failure.
 */
#include "ArchiveRewriter.h"

#include "EntryReplacement.h"
#include "IStatusSink.h"
#include "ISystem.h"
#include "PatchFile.h"
#include "ReplaceJournal.h"
#include "StreamChunks.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace {

// Payloads are streamed through this much memory, whatever their size.
constexpr std::size_t kCopyChunk = 1 << 20;

} // namespace

CArchiveRewriter::CArchiveRewriter(CFileStream& patch, const PatchSection& section, IStatusSink& sink)
    : m_patch(patch), m_section(section), m_sink(sink)
{
}

RewriteResult CArchiveRewriter::Check(const std::string& archivePath)
{
    // Applied doubles as "no fault so far" for each step; only a fault stops Check before matching
    // and planning.
    const RewriteResult result = ReadArchive(archivePath);
    if (result != RewriteResult::Applied)
        return result;
    MatchEntries();
    return PlanSizes();
}

std::size_t CArchiveRewriter::ReplacedCount() const
{
    // Counts archive entries that MatchEntries tied to a patch entry; two archive entries of one
    // name both count.
    return static_cast<std::size_t>(
        std::count_if(m_entries.begin(), m_entries.end(), [](const LodEntry& e) { return e.patchIndex >= 0; }));
}

RewriteResult CArchiveRewriter::Rewrite(const std::string& archivePath, const std::string& tempPath, ISystem& system,
                                        CReplaceJournal& journal)
{
    RewriteResult result = Check(archivePath);
    if (result != RewriteResult::Applied)
        return result;

    CFileStream out;
    if (!out.Create(tempPath)) {
        m_failure = StreamFailure("cannot create", tempPath, out);
        return RewriteResult::CannotCreateTemp;
    }
    // The system is reachable only during the write, where WriteArchive polls it for an
    // interruption.
    m_system = &system;
    result = WriteArchive(out);
    m_system = nullptr;
    if (result == RewriteResult::Applied)
        out.TakeOwnerAndModeOf(m_archive);
    // The new archive must be on the disk, and read back as written, before
    // it may take the old one's place.
    if (result == RewriteResult::Applied && !(out.Commit() && out.Close()))
        result = RewriteResult::WriteFailed;
    // Set before ReadBack runs, so a read-back failure keeps the more precise reason ReadBack
    // writes itself.
    if (result == RewriteResult::WriteFailed)
        m_failure = StreamFailure("cannot write", tempPath, out);
    if (result == RewriteResult::Applied)
        result = ReadBack(tempPath);
    // ReadBack reports only WriteFailed, so ArchiveDamaged here comes from reading the source
    // archive during WriteArchive.
    if (result == RewriteResult::ArchiveDamaged)
        m_failure = StreamFailure("cannot read", archivePath, m_archive);
    out.Close();
    m_archive.Close();
    if (result == RewriteResult::Applied && !journal.Replace(tempPath, archivePath)) {
        result = RewriteResult::ReplaceFailed;
        m_failure = {"cannot replace", archivePath, system.LastErrorText()};
    }
    if (result != RewriteResult::Applied)
        CFileStream::Remove(tempPath);
    return result;
}

// The size, the head and the directory, as the rewrite planned them: what a
// write that the system reported done but did not do (a dropped buffer, a
// full disk unnoticed) would show first. The payload is not read again.
RewriteResult CArchiveRewriter::ReadBack(const std::string& tempPath)
{
    CFileStream written;
    std::uint8_t headBytes[kLodHeadBytes];
    LodHead head;
    std::vector<LodEntry> entries;
    // The length is checked first against the planned size; a file that opened but is the wrong
    // length gets its own reason, otherwise the stream's error text is used.
    if (!written.Open(tempPath, "rb") || written.Size() != NewSize()) {
        m_failure = {"cannot write", tempPath,
                     written.IsOpen() ? "the file is not as long as written" : written.ErrorText()};
        return RewriteResult::WriteFailed;
    }
    // The head must match m_headBytes byte for byte; then the directory is parsed anew and held
    // against the plan by SameIndex.
    if (!written.Read(headBytes, sizeof headBytes) ||
        !std::equal(headBytes, headBytes + kLodHeadBytes, m_headBytes) ||
        !ReadLodIndex(written, m_variant, head, entries) || !SameIndex(head, entries)) {
        m_failure = {"cannot write", tempPath, "the file does not read back as written"};
        return RewriteResult::WriteFailed;
    }
    return RewriteResult::Applied;
}

bool CArchiveRewriter::SameIndex(const LodHead& head, const std::vector<LodEntry>& entries) const
{
    if (head.directoryOffset != m_head.directoryOffset || head.contentSize != m_contentSize ||
        head.headWord3 != m_head.headWord3 || head.entryCount != m_head.entryCount ||
        entries.size() != m_entries.size())
        return false;
    const std::size_t nameBytes = LayoutOf(m_variant).nameBytes;
    // Payloads follow the directory back to back in entry order, offsets counted from the
    // directory start: with a 96-byte directory and sizes 10 and 20, the offsets are 96 and 106.
    std::uint32_t offset = m_directorySize;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const LodEntry& read = entries[i];
        const LodEntry& planned = m_entries[i];
        // Only the variant's name bytes are compared; word3 and word4 must come through unchanged.
        if (!std::equal(read.name.begin(), read.name.begin() + nameBytes, planned.name.begin()) ||
            read.offset != offset || read.size != WrittenSize(planned) || read.word3 != planned.word3 ||
            read.word4 != planned.word4)
            return false;
        offset += read.size;
    }
    return true;
}

RewriteResult CArchiveRewriter::ReadArchive(const std::string& archivePath)
{
    if (!m_archive.Open(archivePath, "rb")) {
        m_failure = StreamFailure("cannot open", archivePath, m_archive);
        return RewriteResult::CannotOpenArchive;
    }
    const std::optional<LodVariant> variant = ReadLodVariant(m_archive);
    if (!variant) {
        m_failure = ReadFailure(archivePath, ReadFault::UnknownVersion, m_archive);
        return RewriteResult::UnsupportedFormat;
    }
    m_variant = *variant;
    if (const ReadResult read = ReadLodIndex(m_archive, m_variant, m_head, m_entries); !read) {
        m_failure = ReadFailure(archivePath, read, m_archive);
        return RewriteResult::ArchiveDamaged;
    }
    return RewriteResult::Applied;
}

void CArchiveRewriter::MatchEntries()
{
    // Each archive entry takes the patch index filed under its name text, or -1 when the section
    // has none; several archive entries of one name take the same replacement.
    FirstOfName<std::int32_t> firstByName;
    firstByName.reserve(m_section.entries.size());
    for (std::size_t i = 0; i < m_section.entries.size(); ++i)
        firstByName.emplace(m_section.entries[i].name, static_cast<std::int32_t>(i));
    for (LodEntry& entry : m_entries) {
        const auto found = firstByName.find(entry.NameText(m_variant));
        entry.patchIndex = found == firstByName.end() ? -1 : found->second;
    }
}

// Offsets and contentSize are 32-bit: an archive whose new contents would not
// fit them cannot be written. Kept entries alone can pass the limit only when
// records share their data; the rewrite would then pass it just the same.
RewriteResult CArchiveRewriter::PlanSizes()
{
    const LodLayout layout = LayoutOf(m_variant);
    // kept starts with the directory's bytes. With 2 records of 32 bytes, one kept entry of 100
    // bytes and one replaced by 50 patch bytes with an 80-byte prefix: kept = 64 + 100 = 164,
    // replaced = 130, content 294.
    std::uint64_t kept = std::uint64_t{m_head.entryCount} * layout.recordBytes;
    std::uint64_t replaced = 0;
    for (const LodEntry& entry : m_entries) {
        if (entry.patchIndex < 0)
            kept += entry.size;
        else
            replaced += std::uint64_t{m_section.entries[entry.patchIndex].dataLength} + layout.prefixBytes;
    }
    // Summed in 64 bits, so an oversized plan is caught instead of wrapping.
    if (kept + replaced > UINT32_MAX)
        return RewriteResult::TooLarge;
    // Cannot overflow, since kept already holds this product and the sum passed the limit.
    m_directorySize = m_head.entryCount * layout.recordBytes;
    m_contentSize = static_cast<std::uint32_t>(kept + replaced);
    return RewriteResult::Applied;
}

std::uint32_t CArchiveRewriter::WrittenSize(const LodEntry& entry) const
{
    if (entry.patchIndex < 0)
        return entry.size;
    // A replaced entry's size is its patch payload plus the layout's prefix written before it.
    return m_section.entries[entry.patchIndex].dataLength + LayoutOf(m_variant).prefixBytes;
}

RewriteResult CArchiveRewriter::WriteArchive(CFileStream& out)
{
    if (!m_archive.Seek(0) || !m_archive.Read(m_headBytes, sizeof m_headBytes))
        return RewriteResult::ArchiveDamaged;
    LodHead head = m_head;
    head.contentSize = m_contentSize;
    if (!WriteLodHead(out, m_headBytes, head))
        return RewriteResult::WriteFailed;

    // The whole directory is written before any payload, with the same offsets SameIndex later
    // expects.
    std::uint32_t offset = m_directorySize;
    for (const LodEntry& entry : m_entries) {
        if (!WriteLodRecord(out, entry, offset, WrittenSize(entry), m_variant))
            return RewriteResult::WriteFailed;
        offset += WrittenSize(entry);
    }

    m_sink.SetProgressRange(static_cast<int>(std::min<std::uint32_t>(m_head.entryCount, INT_MAX)));
    for (std::size_t k = 0; k < m_entries.size();) {
        // Interruption is checked once per kept run or replaced entry, not per chunk copied.
        if (m_system != nullptr && m_system->Interrupted())
            return RewriteResult::Interrupted;
        const bool kept = m_entries[k].patchIndex < 0;
        const std::size_t end = kept ? KeptRunEnd(k) : k + 1;
        // Each entry of a run gets its position before the run's single copy; values are clamped
        // to INT_MAX for the int-based sink.
        for (std::size_t shown = k; shown < end; ++shown)
            m_sink.SetProgressPos(static_cast<int>(std::min<std::size_t>(shown, INT_MAX)));
        const RewriteResult result = kept ? CopyKeptRun(k, end, out) : WriteReplaced(m_entries[k], out);
        if (result != RewriteResult::Applied)
            return result;
        k = end;
    }
    return RewriteResult::Applied;
}

// Kept entries that lie back to back in the archive come out byte for byte:
// one copy serves them all.
std::size_t CArchiveRewriter::KeptRunEnd(std::size_t first) const
{
    std::size_t end = first + 1;
    // A run ends at a replaced entry or where an entry does not start where the previous one
    // ended: offsets 0 (size 10), 10 (size 5), 20 give a run of two; the 64-bit sum cannot wrap.
    while (end < m_entries.size() && m_entries[end].patchIndex < 0 &&
           m_entries[end].offset == std::uint64_t{m_entries[end - 1].offset} + m_entries[end - 1].size)
        ++end;
    return end;
}

RewriteResult CArchiveRewriter::CopyKeptRun(std::size_t first, std::size_t end, CFileStream& out)
{
    const LodEntry& head = m_entries[first];
    const LodEntry& last = m_entries[end - 1];
    // Entry offsets count from kLodDirectoryStart, not from the file's start.
    if (!m_archive.Seek(std::uint64_t{kLodDirectoryStart} + head.offset))
        return RewriteResult::ArchiveDamaged;
    // One copy spans from the first entry's start to the last one's end: offsets 100 and 110 with
    // a last size of 5 give 15 bytes.
    return Copy(m_archive, std::uint64_t{last.offset} + last.size - head.offset, out, RewriteResult::ArchiveDamaged);
}

// The archive's name copy, its header with the patch's words, the patch's payload.
RewriteResult CArchiveRewriter::WriteReplaced(const LodEntry& entry, CFileStream& out)
{
    std::uint8_t nameCopy[64];
    std::uint8_t header[kEntryHeaderBytes];
    // The name copy and header come from the archive's own record; of the 64-byte buffer only the
    // variant's nameBytes are written.
    if (!ReadEntryPrefix(m_archive, entry, m_variant, nameCopy, header))
        return RewriteResult::ArchiveDamaged;
    if (!out.Write(nameCopy, LayoutOf(m_variant).nameBytes))
        return RewriteResult::WriteFailed;

    const PatchEntry& replacement = m_section.entries[entry.patchIndex];
    ApplyPatchWords(header, replacement.kind, replacement.headerWord1, replacement.headerWord6);
    if (!out.Write(header, sizeof header))
        return RewriteResult::WriteFailed;
    // The payload comes from the patch at the entry's dataOffset, so a failed seek or read is
    // charged to the patch.
    if (!m_patch.Seek(replacement.dataOffset))
        return RewriteResult::PatchDamaged;
    return Copy(m_patch, replacement.dataLength, out, RewriteResult::PatchDamaged);
}

RewriteResult CArchiveRewriter::Copy(CFileStream& from, std::uint64_t count, CFileStream& to,
                                     RewriteResult readFailure)
{
    // What the kernel does not move, the buffer does; its failures tell a
    // short source from a failed write.
    to.CopyInKernel(from, count);
    // The 1 MiB buffer is allocated on the first non-empty copy and reused by every later one.
    if (count > 0 && m_buffer.empty())
        m_buffer.resize(kCopyChunk);
    const ChunkRun run = CopyInChunks(from, count, to, m_buffer);
    // A read failure maps to the caller's fault (archive or patch damaged); a stopped run maps to
    // a write failure.
    if (run == ChunkRun::ReadFailed)
        return readFailure;
    return run == ChunkRun::Stopped ? RewriteResult::WriteFailed : RewriteResult::Applied;
}
