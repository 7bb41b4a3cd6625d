#pragma once

#include "ArchiveRewriter.h"
#include "FileStream.h"

#include <string>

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
};
