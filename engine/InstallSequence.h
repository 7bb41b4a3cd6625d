#pragma once

#include "Texts.h"

#include <cstdint>
#include <optional>
#include <string>

class ISystem;
class IStatusSink;

// The work behind Install: four steps in a fixed order, each on its own row of
// the sink. The object that shows the run (the progress window) derives from
// this and from IStatusSink and adds only the display.
class CInstallSequence {
public:
    CInstallSequence(IStatusSink& sink, ISystem& system);
    virtual ~CInstallSequence() = default;

    bool RunInstall();
    bool LocateGame(int row);
    bool ApplyPatch(int row);
    bool TimedStep(int row);

    // Ends in a backslash once LocateGame has succeeded.
    std::string m_strGameDir;
    std::string m_strPatchPath = texts::kPatchFileName;
    // After ApplyPatch: whether the originals are kept (COriginals), and the
    // bytes of those kept as copies.
    bool m_originalsKept = false;
    std::uint64_t m_originalsCopied = 0;

protected:
    // After an installation that ended with its originals kept: makes it
    // known to the system, so that the player can take it back. False when
    // that fails; the installation stands all the same. Here nothing is to be
    // made known.
    virtual bool MakeKnown() { return true; }

private:
    std::string InstalledText();
    bool ReadValue(const char* subKey, const char* valueName, unsigned access, std::string& value);
    bool ReadGameDir(const char* subKey, const char* valueName, std::string& gameDir);
    bool FindDownloadedGame(const std::optional<std::string>& archive, std::string& gameDir);
    bool ChooseGameDir(const std::string& archive, std::string& gameDir);
    std::optional<std::string> FirstArchiveName();
    std::string ArchivePathIn(const std::string& gameDir, const std::string& archive);
    bool Holds(const std::string& gameDir, const std::string& archive);

    IStatusSink& m_sink;
    ISystem& m_system;
};
