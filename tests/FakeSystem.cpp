#include "FakeSystem.h"

#include <cstring>

namespace {

constexpr long kFileNotFound = 2;
constexpr ISystem::RegKey kGameKey = 0x1234;

} // namespace

long CFakeSystem::OpenKey(RegRoot root, const char* subKey, unsigned options, unsigned access, RegKey& key)
{
    m_log.push_back(std::string("regopen ") + (root == RegRoot::LocalMachine ? "HKLM\\" : "?\\") + subKey + " " +
                    std::to_string(options) + " " + std::to_string(access));
    if (m_keyMissing)
        return kFileNotFound;
    key = kGameKey;
    return kRegSuccess;
}

long CFakeSystem::QueryValue(RegKey key, const char* valueName, unsigned char* data, std::uint32_t& size)
{
    m_log.push_back(std::string("regquery ") + valueName + " " + std::to_string(size));
    if (key != kGameKey || !m_appPath)
        return kFileNotFound;
    const std::uint32_t length = static_cast<std::uint32_t>(m_appPath->size());
    const bool fits = length <= size;
    if (fits)
        std::memcpy(data, m_appPath->data(), length);
    size = length;
    return fits ? kRegSuccess : kRegMoreData;
}

void CFakeSystem::CloseKey(RegKey key)
{
    m_log.push_back(key == kGameKey ? "regclose" : "regclose ?");
}

bool CFakeSystem::MoveOver(const std::string& from, const std::string& to)
{
    return !m_moveFails && CNativeSystem::MoveOver(from, to);
}

void CFakeSystem::Pause(unsigned milliseconds)
{
    m_log.push_back("pause " + std::to_string(milliseconds));
}
