#pragma once

#include "Texts.h"

#include <string>

class ISystem;
class IStatusSink;

// The work behind Install: four steps in a fixed order, each on its own row of
// the sink. The object that shows the run (the progress window) derives from
// this and from IStatusSink and adds only the display.
class CInstallSequence {
public:
    CInstallSequence(IStatusSink& sink, ISystem& system);

    bool RunInstall();
    bool LocateGame(int row);
    bool ApplyPatch(int row);
    bool TimedStep(int row);

    // Ends in a backslash once LocateGame has succeeded.
    std::string m_strGameDir;
    std::string m_strPatchPath = texts::kPatchFileName;

private:
    bool ReadAppPath(std::string& value);

    IStatusSink& m_sink;
    ISystem& m_system;
};
