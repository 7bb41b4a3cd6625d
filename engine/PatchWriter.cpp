/*
 * Builds a whole patch file in memory as one string. The layout is a 32-byte magic field and a
 * section count, then per section a counted archive name and entry count, then per entry a counted
 * name, kind byte, two header words, payload size, two 16-bit extras for kind 1 only, and the
 * payload. AddSection must come before any Add.
 */
#include "PatchWriter.h"

#include "ByteOrder.h"
#include "FileStream.h"
#include "PatchFile.h"

namespace {

void AppendCounted(std::string& out, const std::string& text)
{
    const std::string counted = text.substr(0, 255);
    out += static_cast<char>(counted.size());
    out += counted;
}

} // namespace

void CPatchWriter::AddSection(const std::string& archiveName)
{
    m_sections.push_back({archiveName, {}});
}

void CPatchWriter::Add(Entry entry)
{
    m_sections.back().entries.push_back(std::move(entry));
}

std::string CPatchWriter::Build() const
{
    std::string out = m_magic;
    // A set field is cut or zero-padded to 32 bytes by the resize below.
    if (out.empty())
        out = std::string(kPatchMagic, sizeof kPatchMagic); // with its NUL
    out.resize(32, '\0');
    out += BytesOfU32(static_cast<std::uint32_t>(m_sections.size()));
    for (const Section& section : m_sections) {
        AppendCounted(out, section.archiveName);
        out += BytesOfU32(static_cast<std::uint32_t>(section.entries.size()));
        for (const Entry& entry : section.entries) {
            AppendCounted(out, entry.name);
            out += static_cast<char>(entry.kind);
            out += BytesOfU32(entry.headerWord1);
            out += BytesOfU32(entry.headerWord6);
            // The size word is the payload's length cut to 32 bits.
            out += BytesOfU32(static_cast<std::uint32_t>(entry.payload.size()));
            if (entry.kind == 1) {
                Append16(out, entry.extra1);
                Append16(out, entry.extra2);
            }
            out += entry.payload;
        }
    }
    return out;
}
