#pragma once

#include "FileStream.h"
#include "LodWriter.h"
#include "PatchWriter.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

// An archive entry whose header, word3 and word4 are told apart by the seed.
inline CLodWriter::Entry LodEntryOf(const std::string& name, const std::string& payload, std::uint8_t seed = 1)
{
    CLodWriter::Entry entry;
    entry.name = name;
    entry.payload = payload;
    for (std::size_t i = 0; i < entry.header.size(); ++i)
        entry.header[i] = static_cast<std::uint8_t>(seed * 16 + i);
    entry.word3 = 0x03000000u + seed;
    entry.word4 = 0x04000000u + seed;
    return entry;
}

inline std::string LodOf(LodVariant variant, const std::vector<CLodWriter::Entry>& entries,
                         std::uint32_t headWord3 = 0x33333333)
{
    CLodWriter lod(variant);
    lod.SetHeadWord3(headWord3);
    lod.SetHeadByte(0, 'L');
    lod.SetHeadByte(271, 0x71);
    for (const CLodWriter::Entry& entry : entries)
        lod.Add(entry);
    return lod.Build();
}

inline CPatchWriter::Entry PatchEntryOf(const std::string& name, const std::string& payload, std::uint8_t kind = 0)
{
    CPatchWriter::Entry entry;
    entry.name = name;
    entry.kind = kind;
    entry.payload = payload;
    entry.headerWord1 = 0xA1A1A1A1;
    entry.headerWord6 = 0xB6B6B6B6;
    entry.extra1 = 0xE1E1;
    entry.extra2 = 0xE2E2;
    return entry;
}

// What a replaced entry must become: the patch's payload and header words.
inline CLodWriter::Entry ReplacedBy(CLodWriter::Entry entry, const CPatchWriter::Entry& patch)
{
    entry.payload = patch.payload;
    StoreU32(entry.header.data() + 4, patch.headerWord1);
    StoreU32(entry.header.data() + 24, patch.headerWord6);
    if (patch.kind == 1)
        StoreU32(entry.header.data() + 0, patch.headerWord6);
    return entry;
}

// A stream over bytes, through a real C runtime file.
class CBytesStream {
public:
    explicit CBytesStream(const std::string& bytes) : m_stream(Fill(bytes)) {}
    CFileStream& operator*() { return m_stream; }
    CFileStream* operator->() { return &m_stream; }

private:
    static std::FILE* Fill(const std::string& bytes)
    {
        // The Windows C runtime can fail to make a temporary file when test
        // programs running side by side pick the same name; another try
        // takes another name.
        std::FILE* file = nullptr;
        for (int attempt = 0; !file && attempt < 100; ++attempt)
            file = std::tmpfile();
        if (!file)
            throw std::runtime_error("cannot make a temporary file");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        return file;
    }
    CFileStream m_stream;
};
