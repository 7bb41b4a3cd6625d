#include "CSingleInstance.h"

namespace {

constexpr char kDialogClass[] = "#32770";

} // namespace

const char CSingleInstance::s_szMutexName[] = "NaVUInstaller.SingleInstance";
const char CSingleInstance::s_szMainCaption[] = "NaVU Installer";

CSingleInstance::CSingleInstance() : m_hMutex(::CreateMutexA(nullptr, FALSE, s_szMutexName)), m_bFirst(TRUE)
{
    // A mutex that could not be made at all stops no one.
    if (m_hMutex != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        m_bFirst = FALSE;
    }
}

CSingleInstance::~CSingleInstance()
{
    if (m_hMutex != nullptr) {
        ::CloseHandle(m_hMutex);
    }
}

void CSingleInstance::ActivateFirst()
{
    const HWND hMain = ::FindWindowA(kDialogClass, s_szMainCaption);
    if (hMain == nullptr) {
        return; // still starting, or already closing
    }
    if (::IsIconic(hMain)) {
        ::ShowWindow(hMain, SW_RESTORE);
    }
    ::SetForegroundWindow(::GetLastActivePopup(hMain));
}
