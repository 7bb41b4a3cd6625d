#pragma once

#include "ArchiveRewriter.h"
#include "FailureDetail.h"
#include "FileStream.h"
#include "ISystem.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CReplaceJournal;
class IStatusSink;
struct PatchSection;

// The patch step: applies every section of the patch file to the archive it
// names in the game's data folder, reporting on one step row of the sink.
//
// A run is all or nothing. Under a lock on the data folder (one installation
// at a time), it first finishes putting back what a crashed run left; then it
// checks the whole patch and every archive, reading no payload, so that every
// failure that can be foreseen changes nothing; only then does it rewrite the
// archives, and a failure that only writing reveals puts back the archives
// this run has replaced.
class CPatchStep {
public:
    CPatchStep(IStatusSink& sink, ISystem& system, const std::string& gameDir, const std::string& patchPath);

    // True when every section has been applied; false after a failure that it
    // has already shown.
    bool ApplyPatch(int row);

    // Checks the patch, every archive and every name as ApplyPatch does, and
    // writes nothing (takes no lock, puts nothing back).
    void SetDryRun(bool dryRun) { m_dryRun = dryRun; }

    // Whether a run keeps the originals of the archives it replaces
    // (COriginals); it does unless told otherwise. OriginalsKept: whether the
    // last run that ended well has them all kept and recorded.
    void SetKeepOriginals(bool keep) { m_keepOriginals = keep; }
    bool OriginalsKept() const { return m_originalsKept; }
    // Bytes of originals the last run copied, where no hard link could be made.
    std::uint64_t OriginalsCopied() const { return m_originalsCopied; }
    // Runs under the lock, once a crashed run's archives are back and the
    // patch and every archive are checked (Sections() lists them), before the
    // first archive is written: a backup then holds exactly what will change.
    // False stops the run with nothing changed and no message: the callback
    // has told why.
    void SetBeforeWrite(std::function<bool()> beforeWrite) { m_beforeWrite = std::move(beforeWrite); }

    // What ApplyPatch did to each section, in patch order, up to the failure.
    struct SectionReport {
        std::string archiveName;
        std::string archivePath; // as found on disk
        std::size_t entryCount = 0;
        std::size_t replacedCount = 0;
        bool applied = false;
    };
    const std::vector<SectionReport>& Sections() const { return m_sections; }

private:
    bool Prepare(CReplaceJournal& journal, std::unique_ptr<ISystem::Lock>& lock);
    bool CheckPatch();
    bool CheckSection(PatchSection& section, std::uint64_t& newSize);
    bool WriteArchives(CReplaceJournal& journal);
    bool WriteKeepingOriginals(CReplaceJournal& journal);
    std::vector<std::string> Archives() const;
    bool WriteSection(PatchSection& section, CReplaceJournal& journal);
    std::optional<std::string> ArchivePathOf(const std::string& name) const;
    std::string FileOf(const std::string& archivePath) const;
    std::string MessageFor(RewriteResult result, const std::string& archivePath) const;
    FailureDetail PatchFailure(ReadResult result) const;
    bool FailSection(const std::string& archiveName, const std::string& text, const FailureDetail& detail = {});
    bool Abort(CReplaceJournal& journal, RewriteResult result, const std::string& archivePath,
               const FailureDetail& detail = {});
    bool Fail(const std::string& text, const FailureDetail& detail = {});
    bool Stop();
    bool Succeed();

    IStatusSink& m_sink;
    ISystem& m_system;
    std::string m_gameDir;
    std::string m_patchPath;
    CFileStream m_patch;
    std::string m_dataFolder; // as built from the game directory
    std::string m_folder;     // as spelt on the disk
    std::uint32_t m_sectionCount = 0;
    bool m_folderWritable = false;
    std::string m_lockFailure; // why the folder could not be locked for writing
    int m_row = 0;
    bool m_dryRun = false;
    bool m_keepOriginals = true;
    bool m_originalsKept = false;
    std::uint64_t m_originalsCopied = 0;
    std::uint64_t m_needed = 0; // the new archives' bytes, as the check counted them
    std::function<bool()> m_beforeWrite;
    std::vector<SectionReport> m_sections;
};
