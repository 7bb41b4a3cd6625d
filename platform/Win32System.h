#pragma once

#include "ISystem.h"

// The system on Windows: the registry, an atomic file replacement, Sleep.
class CWin32System : public ISystem {
public:
    CWin32System();
    long OpenKey(RegRoot root, const char* subKey, unsigned options, unsigned access, RegKey& key) override;
    long QueryValue(RegKey key, const char* valueName, unsigned char* data, std::uint32_t& size) override;
    void CloseKey(RegKey key) override;
    bool HasOther32BitView() override;
    bool MoveOver(const std::string& from, const std::string& to) override;
    // NTFS logs its names itself, and every rename here is written through.
    bool SyncFolder(const std::string&) override { return true; }
    bool LinkFile(const std::string& existing, const std::string& link) override;
    std::string FindPath(const std::string& path, std::size_t fixedLength) override;
    void Pause(unsigned milliseconds) override;
    bool ListFolder(const std::string& folder, std::vector<std::string>& names) override;
    bool PassesLink(const std::string& folder, const std::string& relative) override;
    Entry Examine(const std::string& path) override;
    bool MakeFolder(const std::string& path) override;
    bool RemoveFile(const std::string& path) override;
    bool RemoveFolder(const std::string& path) override;
    FileState ProbeFile(const std::string& path) override;
    std::uint64_t FreeSpace(const std::string& folder) override;
    LockState LockFolder(const std::string& folder, std::unique_ptr<Lock>& lock) override;
    std::string LastErrorText() override { return m_lastError; }

    // The system's text for a Win32 error code, in English where Windows has
    // it, else in its neutral language; without the line break it ends with.
    static std::string ErrorMessage(unsigned long error);

private:
    bool Failed();

    std::string m_lastError;
};
