#include "InstallSequence.h"

#include "IStatusSink.h"
#include "ISystem.h"
#include "PatchStep.h"

#include <cstring>

namespace {

constexpr char kGameKey[] = "Software\\New World Computing\\Might and Magic VII\\1.0";
constexpr char kAppPathValue[] = "AppPath";
constexpr unsigned kStepPause = 500;
constexpr int kRowCount = 4;

} // namespace

CInstallSequence::CInstallSequence(IStatusSink& sink, ISystem& system) : m_sink(sink), m_system(system)
{
}

bool CInstallSequence::RunInstall()
{
    m_sink.BeginWaitCursor();
    for (int row = 0; row < kRowCount; ++row)
        m_sink.SetStepState(row, StepState::Pending);
    const bool installed = LocateGame(0) && ApplyPatch(1) && TimedStep(2) && TimedStep(3);
    if (installed)
        m_sink.ShowMessage(texts::kInstalled, texts::kCaptionDone, MessageIcon::Information);
    m_sink.EndWaitCursor();
    return installed;
}

bool CInstallSequence::LocateGame(int row)
{
    m_sink.SetStepState(row, StepState::Running);
    m_sink.PumpMessages();
    m_system.Pause(kStepPause);

    std::string appPath;
    if (!ReadAppPath(appPath)) {
        m_sink.SetStepState(row, StepState::Failed);
        m_sink.ShowMessage(texts::kGameNotFound, texts::kCaptionError, MessageIcon::Error);
        m_sink.SetStepState(row, StepState::Failed);
        return false;
    }
    m_strGameDir = appPath;
    if (m_strGameDir.empty()) {
        m_sink.SetStepState(row, StepState::Failed);
        return false;
    }
    if (m_strGameDir.back() != '\\')
        m_strGameDir += '\\';
    m_sink.SetStepState(row, StepState::Done);
    return true;
}

// The value as text: up to its first NUL, never beyond the 260 bytes read.
bool CInstallSequence::ReadAppPath(std::string& value)
{
    ISystem::RegKey key = 0;
    if (m_system.OpenKey(ISystem::RegRoot::LocalMachine, kGameKey, 0, ISystem::kKeyRead, key) !=
        ISystem::kRegSuccess)
        return false;
    unsigned char data[260] = {};
    std::uint32_t size = sizeof data;
    const long status = m_system.QueryValue(key, kAppPathValue, data, size);
    m_system.CloseKey(key);
    if (status != ISystem::kRegSuccess)
        return false;
    const void* nul = std::memchr(data, '\0', sizeof data);
    const std::size_t length = nul ? static_cast<const unsigned char*>(nul) - data : sizeof data;
    value.assign(reinterpret_cast<const char*>(data), length);
    return true;
}

bool CInstallSequence::ApplyPatch(int row)
{
    return CPatchStep(m_sink, m_system, m_strGameDir, m_strPatchPath).ApplyPatch(row);
}

bool CInstallSequence::TimedStep(int row)
{
    m_sink.SetStepState(row, StepState::Running);
    m_sink.PumpMessages();
    m_system.Pause(kStepPause);
    m_sink.SetStepState(row, StepState::Done);
    return true;
}
