#pragma once

#include "PosixSystem.h"

#include <string>

// The registry of a Wine prefix, read from its system.reg (which holds
// HKEY_LOCAL_MACHINE), so that lodpatch finds the game as the installer does.
// A key is looked up as given and under Software\Wow6432Node.
class CWineRegistry : public CPosixSystem {
public:
    explicit CWineRegistry(std::string prefix);

    long OpenKey(RegRoot root, const char* subKey, unsigned options, unsigned access, RegKey& key) override;
    long QueryValue(RegKey key, const char* valueName, unsigned char* data, std::uint32_t& size) override;
    void CloseKey(RegKey key) override;
    void Pause(unsigned) override {}

private:
    std::string m_prefix;
};
