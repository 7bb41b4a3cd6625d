#pragma once

#include "FileStream.h"
#include "LodFormat.h"
#include "PatchWriter.h"

#include <cstdint>
#include <string>
#include <vector>

// Builds the patch whose application turns original archives into translated
// ones byte for byte. The rewrite can only swap payloads and set header words
// 0, 1 and 6 of entries it finds by name, and always writes a packed archive;
// every other difference is noted as a problem, naming the archive and entry,
// and then no patch may be written. Archives are streamed: only the payloads
// that go into the patch are held in memory.
class CPatchDiff {
public:
    struct ArchiveReport {
        std::string name;             // as the patch names it
        std::size_t entryCount = 0;   // 0 when the bytes are identical
        std::size_t changedCount = 0; // patch entries of its section
        bool identical = false;
        bool hasSection = false;
    };

    CPatchDiff();

    // Compares one pair; a difference the patch can express becomes a section.
    void CompareArchives(const std::string& archiveName, const std::string& originalPath,
                         const std::string& translatedPath);
    void AddProblem(const std::string& problem) { m_problems.push_back(problem); }

    // Windows-1250 texts, one per refused difference, in the order found.
    const std::vector<std::string>& Problems() const { return m_problems; }
    const std::vector<ArchiveReport>& Archives() const { return m_archives; }
    std::size_t SectionCount() const;
    std::size_t EntryCount() const;
    std::uint64_t PayloadBytes() const { return m_payloadBytes; }

    // The patch file's bytes; meaningful only while there are no problems.
    std::string BuildPatch() const { return m_patch.Build(); }

private:
    // One archive of the pair, as the engine reads it.
    struct Side {
        const char* role = "";
        CFileStream stream;
        LodVariant variant = LodVariant::MMVI;
        LodHead head;
        std::vector<LodEntry> entries;
    };

    // One entry's headers, which decide its patch entry.
    struct EntryChange {
        std::uint8_t original[kEntryHeaderBytes] = {};
        std::uint8_t translated[kEntryHeaderBytes] = {};
        bool changed = false; // payload or header
    };

    void ComparePair(const std::string& originalPath, const std::string& translatedPath);
    void CheckArchiveName();
    bool OpenPair(const std::string& originalPath, const std::string& translatedPath);
    bool ReadSide(Side& side);
    bool SameBytes();
    void CheckHeads();
    void CheckPacked();
    bool CheckDirectories();
    void ReportCountMismatch();
    void CheckRecord(std::size_t k);
    bool CompareEntry(std::size_t k, EntryChange& change);
    void CheckHeaderWords(std::size_t k, const EntryChange& change);
    bool SamePayload(std::size_t k);
    void AddSection(const std::vector<EntryChange>& changes);
    bool MakePatchEntry(const std::vector<std::size_t>& group, const std::vector<EntryChange>& changes,
                        CPatchWriter::Entry& entry);
    bool GroupAgrees(const std::vector<std::size_t>& group, const std::vector<EntryChange>& changes,
                     const CPatchWriter::Entry& entry);
    bool ReadTranslatedPayload(std::size_t k, std::string& payload);
    bool TranslatedPayloadIs(std::size_t k, const std::string& payload);
    bool SameStreamBytes(CFileStream& a, CFileStream& b, std::uint64_t count);

    void Problem(const std::string& text);
    void EntryProblem(std::size_t k, const std::string& text);

    CPatchWriter m_patch;
    std::vector<std::string> m_problems;
    std::vector<ArchiveReport> m_archives;
    std::uint64_t m_payloadBytes = 0;

    // The pair being compared.
    std::string m_name;
    std::size_t m_archiveProblems = 0;
    Side m_original;
    Side m_translated;
    std::vector<std::uint8_t> m_chunkA;
    std::vector<std::uint8_t> m_chunkB;
};
