/*
 * Implements ISystem with POSIX calls. A call that fails usually records the C library's text for
 * errno in m_lastError, and LastErrorText returns the text of the latest such failure.
 */
#pragma once

#include "ISystem.h"

// The system on Linux, for players under Wine and for the tests. There is no
// registry here: every key is missing.
class CPosixSystem : public ISystem {
public:
    long OpenKey(RegRoot root, const char* subKey, unsigned options, unsigned access, RegKey& key) override;
    long QueryValue(RegKey key, const char* valueName, unsigned char* data, std::uint32_t& size) override;
    void CloseKey(RegKey key) override;
    bool HasOther32BitView() override { return false; }
    bool MoveOver(const std::string& from, const std::string& to) override;
    bool SyncFolder(const std::string& folder) override;
    bool LinkFile(const std::string& existing, const std::string& link) override;
    // If the exact path is missing, each name after fixedLength is matched ignoring ASCII case.
    // With fixedLength 3, "/g/Data/X.PAK" becomes "/g/data/x.pak", and the path comes back
    // unchanged if any name has no match.
    std::string FindPath(const std::string& path, std::size_t fixedLength) override;
    void Pause(unsigned milliseconds) override;
    bool ListFolder(const std::string& folder, std::vector<std::string>& names) override;
    bool PassesLink(const std::string& folder, const std::string& relative) override;
    Entry Examine(const std::string& path) override;
    bool MakeFolder(const std::string& path) override;
    bool RemoveFile(const std::string& path) override;
    bool RemoveFolder(const std::string& path) override;
    FileState ProbeFile(const std::string& path) override;
    // Returns UINT64_MAX when the volume cannot be queried.
    std::uint64_t FreeSpace(const std::string& folder) override;
    LockState LockFolder(const std::string& folder, std::unique_ptr<Lock>& lock) override;
    std::string LastErrorText() override { return m_lastError; }

private:
    void NoteError();

    std::string m_lastError;
};
