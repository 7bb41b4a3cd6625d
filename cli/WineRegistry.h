#pragma once

#include "PosixSystem.h"

#include <map>
#include <string>
#include <vector>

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
    // A path of the prefix's drives ("C:\\Games\\MM7\\data\\x.lod") where it lies
    // on this machine, so that a folder the registry names can be looked into.
    std::string FindPath(const std::string& path, std::size_t fixedLength) override;

    // One value as RegQueryValueExA gives it: strings as Windows-1250 bytes.
    struct Value {
        std::string name;
        std::string data;
        bool isString = false;
    };

private:
    std::string m_prefix;
    std::map<RegKey, std::vector<Value>> m_openKeys;
    RegKey m_nextKey = 1;
};
