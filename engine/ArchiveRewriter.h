#pragma once

#include "FailureDetail.h"
#include "FileStream.h"
#include "LodFormat.h"

#include <cstdint>
#include <string>
#include <vector>

class CReplaceJournal;
class ISystem;
class IStatusSink;
struct PatchSection;

enum class RewriteResult {
    Applied,
    CannotOpenArchive,
    UnsupportedFormat,
    CannotCreateTemp,
    ArchiveDamaged,
    PatchDamaged,
    WriteFailed,
    ReplaceFailed,
    TooLarge,    // the new archive would not fit the format's 32-bit sizes
    Interrupted, // the user asked to stop
};

// Rewrites one archive from one patch section: every entry the section names
// gets its new payload and header words, every other entry is copied, and the
// result, written aside as a new file and flushed to the disk, replaces the
// archive in one step through the run's journal. On any failure the archive
// keeps its bytes and the temporary file is gone. Reports only progress; the
// caller turns the result into a message.
class CArchiveRewriter {
public:
    CArchiveRewriter(CFileStream& patch, const PatchSection& section, IStatusSink& sink);

    RewriteResult Rewrite(const std::string& archivePath, const std::string& tempPath, ISystem& system,
                          CReplaceJournal& journal);
    // Everything Rewrite checks before it writes, reading the archive's head
    // and directory only, and nothing written.
    RewriteResult Check(const std::string& archivePath);

    // After Check: the size of the archive Rewrite would write.
    std::uint64_t NewSize() const { return std::uint64_t{kLodDirectoryStart} + m_contentSize; }

    // After Rewrite or Check: the archive's entries and how many the section replaces.
    std::size_t EntryCount() const { return m_entries.size(); }
    std::size_t ReplacedCount() const;

    // After a failure of the archive or the temporary file: which file, and
    // why (empty path where the failure lies elsewhere).
    const FailureDetail& Failure() const { return m_failure; }

private:
    RewriteResult ReadArchive(const std::string& archivePath);
    void MatchEntries();
    RewriteResult PlanSizes();
    RewriteResult WriteArchive(CFileStream& out);
    std::size_t KeptRunEnd(std::size_t first) const;
    RewriteResult CopyKeptRun(std::size_t first, std::size_t end, CFileStream& out);
    RewriteResult WriteReplaced(const LodEntry& entry, CFileStream& out);
    RewriteResult Copy(CFileStream& from, std::uint64_t count, CFileStream& to, RewriteResult readFailure);
    RewriteResult ReadBack(const std::string& tempPath);
    bool SameIndex(const LodHead& head, const std::vector<LodEntry>& entries) const;
    std::uint32_t WrittenSize(const LodEntry& entry) const;

    CFileStream& m_patch;
    const PatchSection& m_section;
    IStatusSink& m_sink;
    ISystem* m_system = nullptr; // while Rewrite runs
    CFileStream m_archive;
    LodVariant m_variant = LodVariant::MMVI;
    LodHead m_head;
    std::uint8_t m_headBytes[kLodHeadBytes] = {}; // as read from the archive and written to the new one
    std::vector<LodEntry> m_entries;
    std::uint32_t m_directorySize = 0;
    std::uint32_t m_contentSize = 0;
    std::vector<std::uint8_t> m_buffer; // one copy buffer, reused for every entry
    FailureDetail m_failure;
};
