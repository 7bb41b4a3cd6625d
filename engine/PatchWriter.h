#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds patch files byte by byte, section after section.
class CPatchWriter {
public:
    struct Entry {
        std::string name;
        std::uint8_t kind = 0;
        std::uint32_t headerWord1 = 0;
        std::uint32_t headerWord6 = 0;
        std::string payload;
        std::uint16_t extra1 = 0; // written for kind 1 only
        std::uint16_t extra2 = 0;
    };

    // Starts a new section that names an archive.
    void AddSection(const std::string& archiveName);
    // Adds an entry to the last section.
    void Add(Entry entry);
    // The 32-byte magic field; the real magic unless set.
    void SetMagicField(const std::string& field) { m_magic = field; }

    std::string Build() const;

private:
    struct Section {
        std::string archiveName;
        std::vector<Entry> entries;
    };

    std::string m_magic;
    std::vector<Section> m_sections;
};
