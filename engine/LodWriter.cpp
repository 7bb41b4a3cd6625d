/*
 * Builds a LOD archive as one string in memory: the head bytes, the four head words, a directory
 * record per entry, then the entries' data. Build works from the settings and entries added so far
 * and changes none of them.
 */
#include "LodWriter.h"

#include "FileStream.h"

#include <numeric>

CLodWriter::CLodWriter(LodVariant variant) : m_variant(variant)
{
    SetVersionText(LodVariantName(variant));
}

void CLodWriter::SetVersionText(const std::string& text)
{
    // Exactly 12 bytes at 4 to 15: a longer text is cut, a shorter one padded with zeros.
    for (std::size_t i = 0; i < 12; ++i)
        m_head[4 + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
}

void CLodWriter::SetHeadByte(std::size_t index, std::uint8_t value)
{
    // at() throws for an index past 271 instead of writing outside the head.
    m_head.at(index) = value;
}

std::string CLodWriter::Field(const std::string& text) const
{
    std::string field = text.substr(0, LayoutOf(m_variant).nameBytes);
    field.resize(LayoutOf(m_variant).nameBytes, '\0');
    return field;
}

std::string CLodWriter::Build() const
{
    const LodLayout layout = LayoutOf(m_variant);
    std::vector<std::size_t> order = m_dataOrder;
    if (order.empty()) {
        order.resize(m_entries.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
    }

    // Entry data, in the chosen order, with their offsets from byte 288.
    const std::uint32_t directorySize = static_cast<std::uint32_t>(m_entries.size()) * layout.recordBytes;
    std::vector<std::uint32_t> offsets(m_entries.size());
    std::string data;
    for (std::size_t index : order) {
        const Entry& entry = m_entries[index];
        data.append(m_gap, '\x5A');
        // Offsets count from 288, where the directory starts, so its size is added: MMVI, two
        // entries, no gap and a 10-byte first payload give offsets 64 and 64 + 48 + 10 = 122.
        offsets[index] = directorySize + static_cast<std::uint32_t>(data.size());
        if (layout.prefixBytes != 0) { // GameMMVI and MMVII keep files as they are
            data += Field(entry.nameCopy.empty() ? entry.name : entry.nameCopy);
            data.append(reinterpret_cast<const char*>(entry.header.data()), entry.header.size());
        }
        data += entry.payload;
    }
    data.append(m_gap, '\x5A');

    std::string out(reinterpret_cast<const char*>(m_head.data()), m_head.size());
    out += BytesOfU32(kLodDirectoryStart);
    out += BytesOfU32(directorySize + static_cast<std::uint32_t>(data.size()));
    out += BytesOfU32(m_headWord3);
    out += BytesOfU32(static_cast<std::uint32_t>(m_entries.size()));
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        out += Field(entry.name);
        out += BytesOfU32(offsets[i]);
        out += BytesOfU32(layout.prefixBytes + static_cast<std::uint32_t>(entry.payload.size()));
        out += BytesOfU32(entry.word3);
        if (HasWord4(m_variant))
            out += BytesOfU32(entry.word4);
    }
    return out + data;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    CFileStream out;
    // True only when opening, writing and closing all succeed.
    return out.Open(path, "wb") && out.Write(bytes.data(), bytes.size()) && out.Close();
}
