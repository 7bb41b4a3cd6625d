#pragma once

#include "FailureDetail.h"
#include "FileStream.h"
#include "LodFormat.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// An archive opened for looking into: its variant, head and directory read
// with the engine's readers, the entry data left on disk.
class CArchiveReader {
public:
    // False, with what is wrong for the user in error, when the file cannot be
    // opened, is no LOD archive of a known variant, or its head or directory
    // is damaged.
    // Only MMVI and MMVIII, the archives the installer rewrites, unless any
    // variant lodpatch reads is wanted (GameMMVI and MMVII too).
    enum class Variants { Rewritten, Any };
    bool Open(const std::string& path, std::string& error, Variants variants = Variants::Rewritten);

    LodVariant Variant() const { return m_variant; }
    // GameMMVI and MMVII: read, never rewritten (the installer and apply
    // refuse them, so no patch could carry a change).
    bool IsReadOnly() const { return LayoutOf(m_variant).prefixBytes == 0; }
    // False, with why for the user, for an archive IsReadOnly.
    bool CheckWritable(const std::string& path, std::string& error) const;
    const LodHead& Head() const { return m_head; }
    const std::vector<LodEntry>& Entries() const { return m_entries; }
    std::string NameOf(const LodEntry& entry) const { return std::string(entry.NameText(m_variant)); }

    // Copies the entry's payload to out, or with whole the entry's data as
    // stored (name copy, header, payload), a bounded buffer at a time.
    bool CopyEntry(const LodEntry& entry, bool whole, CFileStream& out);

    // The entry's content as the game reads it: its payload, inflated when its
    // header says it is compressed (EntryCompression.h). On false, problem
    // says what is wrong with the entry, or is empty when reading or writing
    // failed.
    bool CopyContent(const LodEntry& entry, CFileStream& out, std::string& problem);
    bool ReadContent(const LodEntry& entry, std::string& content, std::string& problem);

    // Whether the entry is data too large to be any picture, sprite or font of
    // the game (over 16 MiB), stored as it is and not named as a font or
    // palette: it is then written and compared in pieces, never held whole.
    bool IsLargeData(const LodEntry& entry);

    // Whether the file holds exactly the entry's payload as stored; read side
    // by side in pieces. False also when either cannot be read.
    bool PayloadIs(const LodEntry& entry, const std::string& path);

    // Whether the file holds exactly the entry's content (CopyContent's bytes).
    bool ContentIs(const LodEntry& entry, const std::string& path);

    // The entry's data as stored (name copy, header, payload).
    bool ReadStored(const LodEntry& entry, std::string& stored);

    bool ReadHeadBytes(std::uint8_t (&head)[kLodHeadBytes]);
    // The name copy (64 or 16 bytes) and the 32-byte header.
    ReadResult ReadPrefix(const LodEntry& entry, std::uint8_t (&nameCopy)[64],
                          std::uint8_t (&header)[kEntryHeaderBytes]);
    // Why the last read or write of the archive failed.
    std::string ErrorText() const { return m_archive.ErrorText(); }
    // Why a reader refused: its check, or the system's reason for a failed read.
    std::string ReasonFor(ReadResult read) const { return ReadReason(read, m_archive); }

private:
    bool ForEachFileChunk(const LodEntry& entry, const std::function<bool(const std::uint8_t*, std::size_t)>& sink,
                          std::string& problem);
    bool ForEachContentChunk(const LodEntry& entry, const std::function<bool(const std::uint8_t*, std::size_t)>& sink,
                             std::string& problem);

    CFileStream m_archive;
    LodVariant m_variant = LodVariant::MMVI;
    LodHead m_head;
    std::vector<LodEntry> m_entries;
};

// Whether a file's name ends in .lod, ignoring case.
bool IsLodName(const std::string& name);
// The folder extract writes an archive's files to, and build reads them
// from: the archive's file name less .lod.
std::string FolderOfArchive(const std::string& archiveFileName);

// Whether a name from the command line (or a file's name) picks the entry so
// named: by its bytes or by their UTF-8 form, the case of A to Z aside.
bool NamePicks(const std::string& wanted, const std::string& entryName);

// The file name an entry's name (or a name made from it) becomes: in UTF-8, as
// list shows it, where file names are UTF-8 (POSIX); as its bytes on Windows,
// whose ANSI calls read them in the system's code page, and wherever a byte
// has no character in Windows-1250. NamePicks takes either back.
std::string EntryFileName(const std::string& entryName);
