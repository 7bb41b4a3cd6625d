#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Little-endian numbers, as the game's files, the patch and BMP files hold
// them: the one home of their byte order for the engine and the formats. Read
// and written byte by byte, never through a cast pointer. The caller has
// checked that the bytes are there.

inline std::uint32_t LoadU32(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

inline std::uint16_t LoadU16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

inline void StoreU32(std::uint8_t* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void StoreU16(std::uint8_t* bytes, std::uint32_t value)
{
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

// The same inside a byte string.
inline std::uint32_t U32(const std::string& bytes, std::size_t at)
{
    return LoadU32(reinterpret_cast<const std::uint8_t*>(bytes.data() + at));
}

inline std::uint32_t U16(const std::string& bytes, std::size_t at)
{
    return LoadU16(reinterpret_cast<const std::uint8_t*>(bytes.data() + at));
}

// Overwrites the number at `at`.
inline void Set32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    StoreU32(reinterpret_cast<std::uint8_t*>(&bytes[at]), value);
}

inline void Set16(std::string& bytes, std::size_t at, std::uint32_t value)
{
    StoreU16(reinterpret_cast<std::uint8_t*>(&bytes[at]), value);
}

// Appends the number.
inline void Append32(std::string& out, std::uint32_t value)
{
    std::uint8_t bytes[4];
    StoreU32(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), 4);
}

inline void Append16(std::string& out, std::uint32_t value)
{
    std::uint8_t bytes[2];
    StoreU16(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), 2);
}

// The value's four bytes, for building files in memory.
inline std::string BytesOfU32(std::uint32_t value)
{
    std::string bytes;
    Append32(bytes, value);
    return bytes;
}
