#pragma once

#include <cstdint>
#include <string>

// The little the engine needs of the operating system. The registry calls keep
// the shape of their Win32 counterparts so that the engine owns the whole
// reading algorithm and a test can give any answer.
class ISystem {
public:
    using RegKey = std::uintptr_t;
    enum class RegRoot { LocalMachine };
    static constexpr long kRegSuccess = 0;
    static constexpr long kRegMoreData = 234;   // ERROR_MORE_DATA
    static constexpr unsigned kKeyRead = 0x20019; // KEY_READ

    virtual long OpenKey(RegRoot root, const char* subKey, unsigned options, unsigned access, RegKey& key) = 0;
    // size: the buffer's capacity in, the value's length out.
    virtual long QueryValue(RegKey key, const char* valueName, unsigned char* data, std::uint32_t& size) = 0;
    virtual void CloseKey(RegKey key) = 0;

    // Puts the complete file `from` in place of `to` so that `to` is, at every
    // instant, either its old bytes or the new ones. False leaves `to` as it was.
    virtual bool MoveOver(const std::string& from, const std::string& to) = 0;

    // The path of an existing file that `path` names, matching the components
    // after its first `fixedLength` characters ignoring ASCII case where the
    // file system does not; `path` itself when nothing matches.
    virtual std::string FindPath(const std::string& path, std::size_t fixedLength) = 0;

    virtual void Pause(unsigned milliseconds) = 0;

protected:
    ~ISystem() = default;
};
