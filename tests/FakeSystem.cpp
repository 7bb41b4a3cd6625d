/*
 * Fakes the registry half of the native system and wraps its moves, hard links, free space and
 * file examination with failures and shifts a test chooses, logging each registry call and pause
 * into the shared log. Values a test sets live in m_keys under a case-folded key name. OpenKey
 * finds one and returns an index-plus-one handle into m_open, which QueryValue reads and CloseKey
 * clears. Closed slots are nulled, not erased, so a handle is never reused. MoveOver counts every
 * call, and FailMoveNumber and Interrupted rely on that count.
 */
#include "FakeSystem.h"

#include "AsciiCase.h"
#include "GameKeys.h"

#include <cstring>

namespace {

constexpr long kFileNotFound = 2;
constexpr long kInvalidHandle = 6;

} // namespace

std::string CFakeSystem::KeyName(const std::string& subKey, bool view32) const
{
    // Folding makes lookups ignore ASCII case, and the suffix keeps the two views apart: "Soft\\X"
    // asked for in the 32-bit view is stored as "soft\\x (32)".
    return FoldedAscii(subKey) + (view32 ? " (32)" : "");
}

void CFakeSystem::SetAppPath(std::string bytes)
{
    SetValue(kOriginalGameKey.subKey, kOriginalGameKey.valueName, std::move(bytes));
}

void CFakeSystem::SetValue(const std::string& subKey, const std::string& valueName, std::string bytes, bool view32)
{
    m_keys[KeyName(subKey, view32)][FoldedAscii(valueName)] = std::move(bytes);
}

long CFakeSystem::OpenKey(RegRoot root, const char* subKey, unsigned options, unsigned access, RegKey& key)
{
    m_log.push_back(std::string("regopen ") + (root == RegRoot::LocalMachine ? "HKLM\\" : "?\\") + subKey + " " +
                    std::to_string(options) + " " + std::to_string(access));
    // The 32-bit view is read only when the system claims one and the caller asked for it;
    // otherwise the plain view answers, whatever the flag.
    const bool original = EqualsAsciiNoCase(subKey, kOriginalGameKey.subKey);
    const bool view32 = m_other32BitView && (access & kKeyWow64_32);
    if (original && !view32 && !m_keyMissing)
        m_keys[KeyName(subKey, false)]; // the game's own key is there, if empty
    const auto found = m_keys.find(KeyName(subKey, view32));
    if (found == m_keys.end())
        return kFileNotFound;
    m_open.push_back(&found->second);
    // Handles start at 1, so 0 never names a key: the first open returns 1.
    key = m_open.size();
    return kRegSuccess;
}

long CFakeSystem::QueryValue(RegKey key, const char* valueName, unsigned char* data, std::uint32_t& size)
{
    m_log.push_back(std::string("regquery ") + valueName + " " + std::to_string(size));
    if (key == 0 || key > m_open.size() || !m_open[key - 1])
        return kInvalidHandle;
    const auto found = m_open[key - 1]->find(FoldedAscii(valueName));
    if (found == m_open[key - 1]->end())
        return kFileNotFound;
    const std::uint32_t length = static_cast<std::uint32_t>(found->second.size());
    // On a short buffer nothing is copied, but size still becomes the needed length: 10 stored
    // bytes against size 4 give kRegMoreData and size 10.
    const bool fits = length <= size;
    if (fits)
        std::memcpy(data, found->second.data(), length);
    size = length;
    return fits ? kRegSuccess : kRegMoreData;
}

void CFakeSystem::CloseKey(RegKey key)
{
    const bool open = key != 0 && key <= m_open.size() && m_open[key - 1];
    // An unknown or already closed handle logs "regclose ?", so a double close shows in the log.
    m_log.push_back(open ? "regclose" : "regclose ?");
    if (open)
        m_open[key - 1] = nullptr;
}

bool CFakeSystem::MoveOver(const std::string& from, const std::string& to)
{
    // Counted before the checks, so refused moves count too; FailMoveNumber(1) after two moves
    // marks call 3.
    ++m_moves;
    return !m_moveFails && m_failingMoves.count(m_moves) == 0 && CNativeSystem::MoveOver(from, to);
}

bool CFakeSystem::LinkFile(const std::string& existing, const std::string& link)
{
    return !m_noHardLinks && CNativeSystem::LinkFile(existing, link);
}

void CFakeSystem::Pause(unsigned milliseconds)
{
    m_log.push_back("pause " + std::to_string(milliseconds));
}

ISystem::Entry CFakeSystem::Examine(const std::string& path)
{
    Entry entry = CNativeSystem::Examine(path);
    // The shift is added to every examined write time, and local times hold if either the disk or
    // the test says so.
    entry.writeTime += m_clockShift;
    entry.localTimes = entry.localTimes || m_localTimes;
    return entry;
}
