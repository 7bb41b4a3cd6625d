/*
 * Builds a map from each folded entry name to the entries that bear it, so Picked answers in one
 * look-up.
 */
#include "EntryNameIndex.h"

#include "ArchiveReader.h"
#include "AsciiCase.h"
#include "Cp1250.h"

#include <algorithm>

CEntryNameIndex::CEntryNameIndex(const CArchiveReader& archive)
{
    for (std::size_t i = 0; i < archive.Entries().size(); ++i) {
        m_names.push_back(archive.NameOf(archive.Entries()[i]));
        const std::string bytes = FoldedAscii(m_names.back());
        // An entry is filed under its UTF-8 form too, so a name typed in UTF-8 finds a
        // Windows-1250 name; ASCII names give one key.
        const std::string utf8 = FoldedAscii(Cp1250ToUtf8(m_names.back()));
        m_byFolded[bytes].push_back(i);
        if (utf8 != bytes)
            m_byFolded[utf8].push_back(i);
    }
}

std::vector<std::size_t> CEntryNameIndex::Picked(const std::string& name) const
{
    const auto found = m_byFolded.find(FoldedAscii(name));
    if (found == m_byFolded.end())
        return {};
    std::vector<std::size_t> picked = found->second;
    // Sorted and made unique, so each entry comes once, in directory order.
    std::sort(picked.begin(), picked.end());
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    return picked;
}
