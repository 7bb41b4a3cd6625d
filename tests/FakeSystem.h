#pragma once

#include "NativeSystem.h"

#include <optional>
#include <string>
#include <vector>

// The platform's real file system and replacement, with a registry that gives
// whatever answer a test sets, pauses that are recorded instead of slept, and a
// replacement that can be made to fail. Its calls go into the same log as the
// sink's.
class CFakeSystem : public CNativeSystem {
public:
    explicit CFakeSystem(std::vector<std::string>& log) : m_log(log) {}

    // The "AppPath" bytes; no value (and no key) when never set.
    void SetAppPath(std::string bytes) { m_appPath = std::move(bytes); }
    void SetKeyMissing() { m_keyMissing = true; }
    void SetMoveFails() { m_moveFails = true; }

    long OpenKey(RegRoot root, const char* subKey, unsigned options, unsigned access, RegKey& key) override;
    long QueryValue(RegKey key, const char* valueName, unsigned char* data, std::uint32_t& size) override;
    void CloseKey(RegKey key) override;
    bool MoveOver(const std::string& from, const std::string& to) override;
    void Pause(unsigned milliseconds) override;

private:
    std::vector<std::string>& m_log;
    std::optional<std::string> m_appPath;
    bool m_keyMissing = false;
    bool m_moveFails = false;
};
