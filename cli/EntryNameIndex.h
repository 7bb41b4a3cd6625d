#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

class CArchiveReader;

// An archive's entries by their names as NamePicks takes them (the bytes, or
// their UTF-8 form, the case of A to Z aside): a file's entries are found in
// one look-up, not by a pass over the directory for each file.
class CEntryNameIndex {
public:
    explicit CEntryNameIndex(const CArchiveReader& archive);

    // The entries a name picks, in directory order.
    std::vector<std::size_t> Picked(const std::string& name) const;
    const std::string& NameOf(std::size_t index) const { return m_names[index]; }

private:
    std::vector<std::string> m_names;
    std::map<std::string, std::vector<std::size_t>> m_byFolded;
};
