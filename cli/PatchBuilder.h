#pragma once

#include "ArchiveReader.h"
#include "EntryFiles.h"
#include "PatchFileWriter.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Builds a patch from the original archives and the folders of files
// extracted from them and edited in place: each file is compared with its
// entry where it lies, and only an entry whose file now holds something else
// is re-encoded as pack would (PackFile) and goes into the patch. The patch is
// written aside as it is found, one entry in memory at a time, and an
// entry the patch cannot carry (a file of another kind, an edited sprite, a
// file that names no entry) is a problem: the caller then removes what was
// written.
class CPatchBuilder {
public:
    struct ArchiveReport {
        std::string name;             // the archive's file name, as the patch names it
        std::size_t entryCount = 0;   // the archive's entries
        std::size_t fileCount = 0;    // files in its folder
        std::size_t changedCount = 0; // patch entries of its section
    };

    explicit CPatchBuilder(const PackChoice& choice) : m_choice(choice) {}

    bool Create(const std::string& path) { return m_patch.Create(path); }
    // One archive of ORIGINAL and its folder of edited files.
    void AddArchive(const std::string& archiveName, const std::string& archivePath, const std::string& folder);
    bool Finish() { return m_patch.Finish(); }
    void Abandon() { m_patch.Abandon(); }
    std::string WriteError() const { return m_patch.ErrorText(); }
    std::uint64_t PatchBytes() const { return m_patch.Size(); }

    // Each refused file or entry, in the order found, for the terminal (UTF-8).
    const std::vector<std::string>& Problems() const { return m_problems; }
    const std::vector<ArchiveReport>& Archives() const { return m_archives; }
    std::size_t SectionCount() const { return m_sectionCount; }
    std::size_t EntryCount() const { return m_entryCount; }
    std::uint64_t PayloadBytes() const { return m_payloadBytes; }

private:
    // The patch entry for an edited entry: its head, and its payload either
    // held (re-encoded) or the edited file itself, streamed.
    struct Edit {
        bool changed = false;
        CPatchFileWriter::EntryHead head;
        std::string payload;
        std::string streamedFile; // non-empty: the payload is this file's bytes
    };

    bool MatchFiles(const std::string& folder, std::map<std::vector<std::size_t>, std::vector<std::string>>& groups);
    void EditGroup(const std::vector<std::size_t>& entries, const std::vector<std::string>& files);
    bool EditEntry(std::size_t index, const std::string& file, Edit& edit);
    bool EditFromStored(std::size_t index, const std::string& file, Edit& edit);
    bool SameStored(std::size_t a, std::size_t b);
    bool WriteEdit(Edit& edit);

    void Problem(const std::string& text);
    std::string EntryText(std::size_t index) const;

    PackChoice m_choice;
    CPatchFileWriter m_patch;
    std::vector<std::string> m_problems;
    std::vector<ArchiveReport> m_archives;
    std::size_t m_sectionCount = 0;
    std::size_t m_entryCount = 0;
    std::uint64_t m_payloadBytes = 0;

    // The archive being read.
    std::string m_name;
    std::string m_path;
    std::unique_ptr<CArchiveReader> m_archive;
    bool m_sprites = false;
    bool m_sectionOpen = false;
    std::vector<std::uint8_t> m_chunk;
};
