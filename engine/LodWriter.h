#pragma once

#include "LodFormat.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Builds LOD archives byte by byte: fixtures for the tests, the demo game and
// the benchmarks. By default the archive is packed; the data can be laid out
// in another order and with gaps, as the game's own archives may be.
class CLodWriter {
public:
    struct Entry {
        std::string name;     // the name field; padded with NULs to its width
        std::string nameCopy; // stored with the data; the name when empty
        std::array<std::uint8_t, kEntryHeaderBytes> header{};
        std::string payload;
        std::uint32_t word3 = 0;
        std::uint32_t word4 = 0;
    };

    explicit CLodWriter(LodVariant variant);

    void SetVersionText(const std::string& text); // bytes 4 to 15
    void SetHeadByte(std::size_t index, std::uint8_t value);
    void SetHeadWord3(std::uint32_t value) { m_headWord3 = value; }
    void Add(Entry entry) { m_entries.push_back(std::move(entry)); }
    // Lays the entries' data out in this order of entry indices.
    void SetDataOrder(std::vector<std::size_t> order) { m_dataOrder = std::move(order); }
    // Leaves this many filler bytes before each entry's data and at the end.
    void SetGap(std::uint32_t bytes) { m_gap = bytes; }

    std::string Build() const;

private:
    std::string Field(const std::string& text) const;

    LodVariant m_variant;
    std::array<std::uint8_t, kLodHeadBytes> m_head{};
    std::uint32_t m_headWord3 = 0;
    std::vector<Entry> m_entries;
    std::vector<std::size_t> m_dataOrder;
    std::uint32_t m_gap = 0;
};

// Writes bytes to a file; false when they could not all be written.
bool WriteWholeFile(const std::string& path, const std::string& bytes);
