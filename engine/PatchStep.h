#pragma once

#include "ArchiveRewriter.h"
#include "FileStream.h"

#include <string>
#include <vector>

class ISystem;
class IStatusSink;
struct PatchSection;

// The patch step: applies every section of the patch file to the archive it
// names in the game's data folder, reporting on one step row of the sink.
class CPatchStep {
public:
    CPatchStep(IStatusSink& sink, ISystem& system, const std::string& gameDir, const std::string& patchPath);

    // True when every section has been applied; false after a failure that it
    // has already shown.
    bool ApplyPatch(int row);

    // Checks the patch, every archive and every name as ApplyPatch does, and
    // writes nothing.
    void SetDryRun(bool dryRun) { m_dryRun = dryRun; }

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
    bool ApplySection(const std::string& dataFolder, PatchSection& section);
    bool RewriteArchive(const PatchSection& section, const std::string& dataFolder, const std::string& archivePath);
    std::string MessageFor(RewriteResult result, const std::string& archivePath) const;
    bool Fail(const std::string& text);

    IStatusSink& m_sink;
    ISystem& m_system;
    const std::string& m_gameDir;
    const std::string& m_patchPath;
    CFileStream m_patch;
    int m_row = 0;
    bool m_dryRun = false;
    std::vector<SectionReport> m_sections;
};
