/*
 * Streams a patch file to the disk in the layout CPatchWriter::Build makes, without holding it in
 * memory. Create writes the 32-byte magic field and a zero section count; each BeginSection first
 * ends the open section by writing its entry count over its placeholder, then writes the counted
 * archive name and a new zero placeholder. Entries and their payload bytes follow in order, and
 * Finish ends the last section, writes the section count at offset 32, commits and closes. Calls
 * must go Create, then sections with their entries, then Finish.
 */
#include "PatchFileWriter.h"

#include "PatchFile.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint64_t kSectionCountAt = 32; // after the magic field

} // namespace

bool CPatchFileWriter::Create(const std::string& path)
{
    char magic[32] = {};
    // A magic shorter than the field leaves zeros up to 32 bytes, the padding Build gives with its
    // resize.
    std::memcpy(magic, kPatchMagic, std::min(sizeof magic, sizeof kPatchMagic)); // with its NUL
    return m_out.Create(path) && m_out.Write(magic, sizeof magic) && m_out.WriteU32(0);
}

bool CPatchFileWriter::BeginSection(const std::string& archiveName)
{
    if (!EndSection())
        return false;
    ++m_sectionCount;
    if (!WriteCounted(archiveName))
        return false;
    // The placeholder always lies at offset 36 or later, after the magic and the section count, so
    // 0 can stand for no open section.
    m_entryCountAt = m_out.Tell();
    m_entryCount = 0;
    return m_out.WriteU32(0);
}

bool CPatchFileWriter::BeginEntry(const EntryHead& head)
{
    ++m_entryCount;
    const std::uint8_t kind = head.kind;
    if (!WriteCounted(head.name) || !m_out.Write(&kind, 1) || !m_out.WriteU32(head.headerWord1) ||
        !m_out.WriteU32(head.headerWord6) || !m_out.WriteU32(head.payloadSize))
        return false;
    // Kind 1 carries two 16-bit words the rewrite does not read.
    return head.kind != 1 || m_out.WriteU32(0);
}

bool CPatchFileWriter::WritePayload(const void* data, std::size_t size)
{
    return m_out.Write(data, size);
}

bool CPatchFileWriter::Finish()
{
    return EndSection() && WriteCountAt(kSectionCountAt, m_sectionCount) && m_out.Commit() && m_out.Close();
}

bool CPatchFileWriter::EndSection()
{
    // Nothing to write on the first BeginSection, or on Finish when no section was begun.
    if (m_entryCountAt == 0)
        return true;
    const std::uint64_t at = m_entryCountAt;
    // Cleared before the write, so a later EndSection never writes this count again, even when
    // this write fails.
    m_entryCountAt = 0;
    return WriteCountAt(at, m_entryCount);
}

bool CPatchFileWriter::WriteCounted(const std::string& text)
{
    // The length must fit one byte: a 300-byte name is written as length 255 and its first 255
    // bytes.
    const std::string counted = text.substr(0, 255);
    const auto length = static_cast<std::uint8_t>(counted.size());
    return m_out.Write(&length, 1) && m_out.Write(counted.data(), counted.size());
}

bool CPatchFileWriter::WriteCountAt(std::uint64_t position, std::uint32_t count)
{
    // Returning to the end lets the following writes append.
    const std::uint64_t end = m_out.Tell();
    return m_out.Seek(position) && m_out.WriteU32(count) && m_out.Seek(end);
}
