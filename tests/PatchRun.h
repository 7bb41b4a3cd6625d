#pragma once

#include "FakeSystem.h"
#include "GameFolder.h"
#include "InstallSequence.h"
#include "RecordingSink.h"

#include <gtest/gtest.h>

// A game folder, a recording sink and a system that share one log, and the
// patch step run on them.
class PatchRun : public testing::Test {
protected:
    bool Apply()
    {
        CInstallSequence sequence(m_sink, m_system);
        sequence.m_strGameDir = m_game.GameDir();
        sequence.m_strPatchPath = m_game.PatchPath();
        return sequence.ApplyPatch(1);
    }

    std::vector<std::string> Messages() const { return Only(m_log, "message "); }

    CGameFolder m_game;
    std::vector<std::string> m_log;
    CRecordingSink m_sink{m_log};
    CFakeSystem m_system{m_log};
};
