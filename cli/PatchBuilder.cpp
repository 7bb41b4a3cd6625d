/*
 * Builds a patch from folders of extracted files, one archive at a time. AddArchive opens an
 * archive, and MatchFiles groups the folder's files by the entry indices they name. EditGroup asks
 * EditEntry whether each group's file differs from its entry. Large plain entries are carried by
 * streaming the file; all other entries are re-encoded in EditFromStored and checked to see
 * whether a patch can express the change. WriteEdit opens the archive's section only at its first
 * changed entry. Problems gather in m_problems, and once there is one no more is written.
 */
#include "PatchBuilder.h"

#include "EntryCompression.h"
#include "EntryFileMatch.h"
#include "EntryNameIndex.h"
#include "EntryKindReading.h"
#include "EntryReplacement.h"
#include "GamePaths.h"
#include "PathText.h"
#include "StreamChunks.h"
#include "TerminalText.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Buffer size for streaming a large file into the patch, 256 KiB at a time.
constexpr std::size_t kChunk = 256 * 1024;

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The name must be longer than the suffix, and ".txt" and ".str" match in any letter case.
bool IsTextName(const std::string& name)
{
    const std::string folded = FoldedAscii(name);
    const auto endsWith = [&folded](const char* tail) {
        const std::size_t n = std::strlen(tail);
        return folded.size() > n && folded.compare(folded.size() - n, n, tail) == 0;
    };
    return endsWith(".txt") || endsWith(".str");
}

} // namespace

void CPatchBuilder::AddArchive(const std::string& archiveName, const std::string& archivePath,
                               const std::string& folder)
{
    // Resetting m_sectionOpen means this archive's section is begun only if one of its entries
    // changes.
    m_name = archiveName;
    m_path = archivePath;
    m_sectionOpen = false;
    // The record is added before the open, so an archive that cannot be opened is still listed,
    // with no counts.
    m_archives.push_back({archiveName});
    m_chunk.resize(kChunk);
    std::string error;
    m_archive = std::make_unique<CArchiveReader>();
    if (!m_archive->Open(archivePath, error, CArchiveReader::Variants::Any)) {
        Problem(error);
        return;
    }
    // A name the patch cannot hold is refused before any file is matched.
    if (archiveName.size() > 255 || !IsSafeArchiveName(archiveName)) {
        Problem(Quoted(TerminalText(archiveName, {archiveName})) +
                ": a patch cannot name this archive (longer than 255 bytes, or a separator, ':' or '..' in it)");
        return;
    }
    m_archives.back().entryCount = m_archive->Entries().size();
    m_sprites = IsSpritesArchive(*m_archive);
    std::map<std::vector<std::size_t>, std::vector<std::string>> groups;
    // On a matching problem, none of this archive's files is edited.
    if (!MatchFiles(folder, groups))
        return;
    // The game's games.lod lies in its data folder, so extract writes it out
    // too: unedited, it costs nothing; an edit of it cannot be carried.
    for (const auto& [entries, files] : groups) {
        // Only the first file of each group is compared, against the first entry of the group.
        if (!m_archive->IsReadOnly()) {
            EditGroup(entries, files);
        } else if (!m_archive->ContentIs(m_archive->Entries()[entries.front()], files.front())) {
            // CheckWritable is called only to fill error with the reason the archive is read-only.
            m_archive->CheckWritable(m_path, error);
            Problem(Quoted(TerminalText(files.front(), {files.front()})) + " for " + EntryText(entries.front()) +
                    " was edited, but " + error + "; remove the file, or put back what 'lodpatch extract' wrote");
        }
    }
}

// The folder's files by the entries they name; false, with the problems noted,
// when a file names none, or two files (other than a font's pair) one entry.
bool CPatchBuilder::MatchFiles(const std::string& folder,
                               std::map<std::vector<std::size_t>, std::vector<std::string>>& groups)
{
    std::vector<std::string> files;
    std::error_code error;
    // Listing stops at the first error, which is then reported instead of a partial list.
    for (fs::directory_iterator item(PathOf(folder), error), end; !error && item != end; item.increment(error))
        files.push_back(NarrowPath(item->path()));
    if (error) {
        Problem("cannot list " + Quoted(TerminalText(folder, {folder})) + ": " + error.message());
        return false;
    }
    // Sorted so that groups, and the order of reported problems, do not depend on how the
    // directory lists its files.
    std::sort(files.begin(), files.end());
    bool ok = true;
    std::map<std::size_t, std::string> fileOf;
    const CEntryNameIndex names(*m_archive);
    for (const std::string& file : files) {
        const std::string shown = Quoted(TerminalText(file, {file}));
        std::error_code typeError;
        // Subfolders and other non-regular items are refused, since only files extract wrote
        // belong here.
        if (!fs::is_regular_file(PathOf(file), typeError)) {
            Problem(shown +
                    " is no file; an archive's folder holds the files 'lodpatch extract' wrote, and only them");
            ok = false;
            continue;
        }
        const std::string name = NarrowPath(PathOf(file).filename());
        const std::vector<std::size_t> named = EntriesNamed(names, name);
        if (named.empty()) {
            Problem(shown + " names no entry of " + Quoted(TerminalText(m_path, {m_path})) + "; 'lodpatch list " +
                    TerminalText(m_path, {m_path}) + "' shows its entries, whose names the files take");
            ok = false;
            continue;
        }
        // As in pack: a second file for the same entry is allowed only when SameFont accepts the
        // pair.
        for (const std::size_t i : named)
            if (!fileOf.emplace(i, file).second &&
                !SameFont(m_archive->NameOf(m_archive->Entries()[i]), fileOf[i], file)) {
                Problem(Quoted(TerminalText(fileOf[i], {fileOf[i]})) + " and " + shown + " both name " +
                        EntryText(i));
                ok = false;
            }
        // Grouped by the exact list of entries named. A font's two files name the same list, so
        // they share one group; the group keeps the first file.
        std::vector<std::string>& group = groups[named];
        if (group.empty())
            group.push_back(file);
        else if (!SameFont(m_archive->NameOf(m_archive->Entries()[named.front()]), group.front(), file))
            ok = false; // reported above
    }
    // Counts every item listed, including those refused above.
    m_archives.back().fileCount = files.size();
    return ok;
}

// The entries of one name take the same patch entry, as the rewrite finds
// them by name: where they hold different bytes, an edit of one cannot be
// carried.
void CPatchBuilder::EditGroup(const std::vector<std::size_t>& entries, const std::vector<std::string>& files)
{
    Edit edit;
    // A failed edit has already noted its problem; an unchanged file adds nothing to the patch.
    if (!EditEntry(entries.front(), files.front(), edit) || !edit.changed)
        return;
    // Every entry of the name must hold the same stored bytes, since the patch applies one payload
    // to each of them.
    for (std::size_t k = 1; k < entries.size(); ++k)
        if (!SameStored(entries.front(), entries[k])) {
            Problem(Quoted(TerminalText(files.front(), {files.front()})) + " for " + EntryText(entries.front()) +
                    ": entry " + std::to_string(entries[k] + 1) +
                    " has its name and other bytes, and a patch replaces every entry of a name alike; "
                    "use 'lodpatch pack' and 'lodpatch diff' for this archive");
            return;
        }
    // Counts groups, that is names changed, not entries.
    ++m_archives.back().changedCount;
    // Bytes are written only while no problem exists, so writing stops after the first.
    if (m_problems.empty() && !WriteEdit(edit))
        Problem("cannot write the patch, or read " + Quoted(TerminalText(files.front(), {files.front()})) + ": " +
                (m_patch.ErrorText().empty() ? "the file ended early or cannot be read" : m_patch.ErrorText()));
}

bool CPatchBuilder::EditEntry(std::size_t index, const std::string& file, Edit& edit)
{
    const LodEntry& entry = m_archive->Entries()[index];
    const std::string name = m_archive->NameOf(entry);
    // Room for the longest name copy a variant uses.
    std::uint8_t nameCopy[64];
    std::uint8_t header[kEntryHeaderBytes];
    if (!m_archive->ReadPrefix(entry, nameCopy, header)) {
        Problem(EntryText(index) + " cannot be read: " + m_archive->ErrorText());
        return false;
    }
    std::error_code error;
    const std::uint64_t fileSize = fs::file_size(PathOf(file), error);
    if (error) {
        Problem(Quoted(TerminalText(file, {file})) + " cannot be read: " + error.message());
        return false;
    }
    // Most files come back as extract wrote them: compared where they lie.
    const bool plain = !m_choice.raw && !IsCompressed(header);
    // Sizes are compared first, so the file is read only when its size already matches.
    if (plain && fileSize == entry.payloadSize && m_archive->PayloadIs(entry, file))
        return true;
    // Re-encoding is needed for compressed or raw input, for texts converted from UTF-8, for
    // sprites, and for entries that are not large data; only what is left is streamed.
    if (!plain || (m_choice.fromUtf8 && IsTextName(name)) || m_sprites || !m_archive->IsLargeData(entry))
        return EditFromStored(index, file, edit);
    // The file plus the entry's prefix must fit a 32-bit size.
    if (fileSize > std::numeric_limits<std::uint32_t>::max() - LayoutOf(m_archive->Variant()).prefixBytes) {
        Problem(Quoted(TerminalText(file, {file})) + " for " + EntryText(index) +
                " is larger than an entry can be (4 GiB)");
        return false;
    }
    edit.changed = true;
    // A streamed entry keeps patch kind 0, and its stored, content and payload sizes all equal the
    // file's size.
    edit.head = {name, 0, static_cast<std::uint32_t>(fileSize), 0, static_cast<std::uint32_t>(fileSize)};
    // Setting a file here makes WriteEdit copy it in chunks rather than use payload.
    edit.streamedFile = file;
    return true;
}

// The entry re-encoded from its file as pack does; then what the patch must
// say to turn the original's prefix into the new one, where it can.
bool CPatchBuilder::EditFromStored(std::size_t index, const std::string& file, Edit& edit)
{
    const LodEntry& entry = m_archive->Entries()[index];
    const std::string name = m_archive->NameOf(entry);
    const std::string shownFile = Quoted(TerminalText(file, {file}));
    std::string stored;
    const EntryKind kind = ReadKind(*m_archive, entry, m_sprites, stored);
    if (stored.empty() && entry.size > 0) {
        Problem(EntryText(index) +
                ": it cannot be read, or is too large to be looked into: " + m_archive->ErrorText());
        return false;
    }
    const PackResult result = PackFile(kind, name, stored, m_archive->Variant(), m_sprites, file, m_choice);
    if (!result.ok) {
        Problem(shownFile + " for " + EntryText(index) + ": " + result.problem);
        return false;
    }
    if (!result.warning.empty())
        std::fprintf(stderr, "lodpatch: warning: %s for %s: %s\n", shownFile.c_str(), EntryText(index).c_str(),
                     result.warning.c_str());
    if (result.unchanged)
        return true;

    const LodLayout layout = LayoutOf(m_archive->Variant());
    // Both buffers hold the name copy, then the header, then the payload.
    const auto* before = reinterpret_cast<const std::uint8_t*>(stored.data());
    const auto* after = reinterpret_cast<const std::uint8_t*>(result.stored.data());
    const std::uint8_t* oldHeader = before + layout.nameBytes;
    const std::uint8_t* newHeader = after + layout.nameBytes;
    const std::uint32_t storedSize = HeaderWord(newHeader, kStoredSizeWord);
    const std::uint32_t contentSize = HeaderWord(newHeader, kContentSizeWord);
    // The mirroring kind is used only when the mirror word changes, since that kind also sets word
    // 0.
    const std::uint8_t patchKind =
        HeaderWord(newHeader, kMirrorWord) != HeaderWord(oldHeader, kMirrorWord) ? kMirroringKind : 0;
    // The old header is patched as the rewrite would patch it. The edit can be carried only if
    // this gives the new header exactly and the name copy stays the same.
    std::uint8_t applied[kEntryHeaderBytes];
    std::memcpy(applied, oldHeader, sizeof applied);
    ApplyPatchWords(applied, patchKind, storedSize, contentSize);
    if (std::memcmp(before, after, layout.nameBytes) != 0 || std::memcmp(applied, newHeader, sizeof applied) != 0) {
        Problem(shownFile + " for " + EntryText(index) + ": a patch cannot carry this edit" +
                (kind == EntryKind::Sprite
                     ? " of a sprite (its sizes lie in its name copy, its line table in header words 2 to 5 and 7)"
                     : " (it changes the entry's name copy or header words other than 0, 1 and 6)") +
                "; ship the archive 'lodpatch pack' writes instead");
        return false;
    }
    edit.changed = true;
    // The payload is everything after the prefix, so its size is the new stored size minus
    // prefixBytes.
    edit.payload = result.stored.substr(layout.prefixBytes);
    edit.head = {name, patchKind, storedSize, contentSize, static_cast<std::uint32_t>(edit.payload.size())};
    return true;
}

bool CPatchBuilder::SameStored(std::size_t a, std::size_t b)
{
    const LodEntry& first = m_archive->Entries()[a];
    const LodEntry& other = m_archive->Entries()[b];
    std::string x, y;
    // Sizes are compared first, so entries of different sizes are never read.
    return first.size == other.size && m_archive->ReadStored(first, x) && m_archive->ReadStored(other, y) && x == y;
}

bool CPatchBuilder::WriteEdit(Edit& edit)
{
    // A section is begun at the archive's first written entry, so archives with no change leave no
    // section.
    if (!m_sectionOpen) {
        if (!m_patch.BeginSection(m_name))
            return false;
        m_sectionOpen = true;
        ++m_sectionCount;
    }
    // The counters rise before the write, so they include an entry whose write then fails.
    ++m_entryCount;
    m_payloadBytes += edit.head.payloadSize;
    if (!m_patch.BeginEntry(edit.head))
        return false;
    if (edit.streamedFile.empty())
        return m_patch.WritePayload(edit.payload.data(), edit.payload.size());
    CFileStream file;
    // ReadInChunks must deliver exactly payloadSize bytes. A file that ends sooner does not return
    // Done, and EditGroup reports it as having ended early.
    return file.Open(edit.streamedFile, "rb") &&
           ReadInChunks(file, edit.head.payloadSize, m_chunk, [this](const std::uint8_t* data, std::size_t size) {
               return m_patch.WritePayload(data, size);
           }) == ChunkRun::Done;
}

void CPatchBuilder::Problem(const std::string& text)
{
    m_problems.push_back(text);
}

std::string CPatchBuilder::EntryText(std::size_t index) const
{
    // Entries are numbered from 1, as list shows them in order.
    return "entry " + std::to_string(index + 1) + " " +
           Quoted(TerminalText(m_archive->NameOf(m_archive->Entries()[index]))) + " of " +
           Quoted(TerminalText(m_path, {m_path}));
}
