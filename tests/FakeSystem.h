#pragma once

#include "NativeSystem.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The platform's real file system and replacement, with a registry that gives
// whatever answer a test sets, pauses that are recorded instead of slept, and a
// replacement that can be made to fail. Its calls go into the same log as the
// sink's.
class CFakeSystem : public CNativeSystem {
public:
    explicit CFakeSystem(std::vector<std::string>& log) : m_log(log) {}

    // The "AppPath" bytes; no value when never set. The game's own key exists
    // unless SetKeyMissing; another key exists once it holds a value.
    void SetAppPath(std::string bytes);
    void SetKeyMissing() { m_keyMissing = true; }
    // A value of any key, in this program's view or the 32-bit programs'.
    void SetValue(const std::string& subKey, const std::string& valueName, std::string bytes, bool view32 = false);
    void SetOther32BitView() { m_other32BitView = true; }
    void SetMoveFails() { m_moveFails = true; }
    // The k-th call of MoveOver from now on (counting from 1) fails; may be
    // called for several.
    void FailMoveNumber(int k) { m_failingMoves.insert(m_moves + k); }
    // As on FAT: no hard links, so originals are kept as copies.
    void SetNoHardLinks() { m_noHardLinks = true; }
    // The bytes FreeSpace reports from now on, instead of the disk's.
    void SetFreeSpace(std::uint64_t bytes) { m_freeSpace = bytes; }
    // Write times read from now on are this many seconds later than the
    // disk's, as a FAT volume's after a daylight-saving change; and read as
    // from a volume that keeps local times.
    void ShiftClock(std::int64_t seconds) { m_clockShift = seconds; }
    void SetLocalTimes(bool local) { m_localTimes = local; }
    // Asks the run to stop (as Ctrl-C) once this many replacements are done.
    void InterruptAfterMoves(int moves) { m_interruptAfter = moves; }

    long OpenKey(RegRoot root, const char* subKey, unsigned options, unsigned access, RegKey& key) override;
    long QueryValue(RegKey key, const char* valueName, unsigned char* data, std::uint32_t& size) override;
    void CloseKey(RegKey key) override;
    bool HasOther32BitView() override { return m_other32BitView; }
    bool MoveOver(const std::string& from, const std::string& to) override;
    bool LinkFile(const std::string& existing, const std::string& link) override;
    bool Interrupted() override { return m_interruptAfter >= 0 && m_moves >= m_interruptAfter; }
    void Pause(unsigned milliseconds) override;
    Entry Examine(const std::string& path) override;
    std::uint64_t FreeSpace(const std::string& folder) override
    {
        return m_freeSpace ? *m_freeSpace : CNativeSystem::FreeSpace(folder);
    }

private:
    using Values = std::map<std::string, std::string>; // names folded to lower case
    std::string KeyName(const std::string& subKey, bool view32) const;

    std::vector<std::string>& m_log;
    std::map<std::string, Values> m_keys; // by KeyName
    std::vector<const Values*> m_open;    // a key's handle is its index + 1
    bool m_keyMissing = false;
    bool m_other32BitView = false;
    bool m_moveFails = false;
    bool m_noHardLinks = false;
    int m_moves = 0;
    int m_interruptAfter = -1;
    std::set<int> m_failingMoves;
    std::optional<std::uint64_t> m_freeSpace;
    std::int64_t m_clockShift = 0;
    bool m_localTimes = false;
};
