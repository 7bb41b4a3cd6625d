#pragma once

#include "FileStream.h"
#include "LodFormat.h"

#include <string>
#include <vector>

// An archive opened for looking into: its variant, head and directory read
// with the engine's readers, the entry data left on disk.
class CArchiveReader {
public:
    // False, with what is wrong for the user in error, when the file cannot be
    // opened, is no MMVI or MMVIII archive, or its head or directory is damaged.
    bool Open(const std::string& path, std::string& error);

    LodVariant Variant() const { return m_variant; }
    const LodHead& Head() const { return m_head; }
    const std::vector<LodEntry>& Entries() const { return m_entries; }
    std::string NameOf(const LodEntry& entry) const { return std::string(entry.NameText(m_variant)); }

    // Copies the entry's payload to out, or with whole the entry's data as
    // stored (name copy, header, payload), a bounded buffer at a time.
    bool CopyEntry(const LodEntry& entry, bool whole, CFileStream& out);

private:
    CFileStream m_archive;
    LodVariant m_variant = LodVariant::MMVI;
    LodHead m_head;
    std::vector<LodEntry> m_entries;
};
