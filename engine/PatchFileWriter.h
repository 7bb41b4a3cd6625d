#pragma once

#include "FileStream.h"

#include <cstdint>
#include <string>

// Writes a patch file straight to the disk, entry after entry, payloads in
// pieces: a patch of any size costs one buffer of memory. The counts of
// sections and of a section's entries are written when known, over the
// placeholders left for them. The file is what CPatchWriter would build of
// the same sections and entries.
class CPatchFileWriter {
public:
    struct EntryHead {
        std::string name;
        std::uint8_t kind = 0;
        std::uint32_t headerWord1 = 0;
        std::uint32_t headerWord6 = 0;
        std::uint32_t payloadSize = 0;
    };

    // Creates the file (never through what is at the path) with the magic.
    bool Create(const std::string& path);
    // A section that names an archive; the entries added next are its.
    bool BeginSection(const std::string& archiveName);
    // An entry's head; exactly payloadSize bytes must follow through WritePayload.
    bool BeginEntry(const EntryHead& head);
    bool WritePayload(const void* data, std::size_t size);
    // The counts in place, the file pushed to the disk and closed.
    bool Finish();
    // Closes without finishing (the caller removes the file).
    void Abandon() { m_out.Close(); }

    std::uint64_t Size() const { return m_out.Tell(); }
    std::string ErrorText() const { return m_out.ErrorText(); }

private:
    bool EndSection();
    bool WriteCounted(const std::string& text);
    bool WriteCountAt(std::uint64_t position, std::uint32_t count);

    CFileStream m_out;
    std::uint32_t m_sectionCount = 0;
    std::uint64_t m_entryCountAt = 0; // where the open section's count goes; 0: none open
    std::uint32_t m_entryCount = 0;
};
