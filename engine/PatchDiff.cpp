/*
 * Compares one original LOD archive with its translated counterpart and, when every difference is
 * one a patch can express, adds a patch section for it. CompareArchives drives ComparePair through
 * a fixed order: open both files, stop early on identical bytes, read both indexes, check heads,
 * packing and directories, compare each entry, then group entries by name into patch entries.
 * Every refused difference goes through Problem, which counts all of them but keeps at most 20
 * texts per archive, and a section is added only when that count stays zero. The two Side objects,
 * the name, the problem count and the two chunk buffers are shared by all steps and reused for
 * each pair.
 */
#include "PatchDiff.h"

#include "EntryReplacement.h"
#include "FailureDetail.h"
#include "GamePaths.h"
#include "StreamChunks.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>

namespace {

// Size of each of the two reusable buffers that streamed comparisons read into, so that no archive
// is ever held whole in memory.
constexpr std::size_t kCompareChunk = 64 * 1024;
// A counted string's length is one byte, so 255 is the longest name a patch can carry.
constexpr std::size_t kMaxCountedString = 255;
// A reordered directory would otherwise list every entry.
constexpr std::size_t kMaxProblemsPerArchive = 20;

// Always eight uppercase digits after the prefix, e.g. 26 gives "0x0000001A", which fits in 11 of
// the 16 bytes.
std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// Entries are counted from 1 in what the user reads, as extract and pack count them.
std::string EntryNumber(std::size_t index)
{
    return std::to_string(index + 1);
}

// E.g. 16 and 32 give "(0x00000010 -> 0x00000020)".
std::string FromTo(std::uint32_t from, std::uint32_t to)
{
    return "(" + Hex(from) + " -> " + Hex(to) + ")";
}

using Header = std::array<std::uint8_t, kEntryHeaderBytes>;

// What a patch entry of this kind and these words makes of a header.
Header Patched(const std::uint8_t* original, std::uint8_t kind, std::uint32_t headerWord1, std::uint32_t headerWord6)
{
    // The original must hold at least kEntryHeaderBytes bytes; it is copied whole and only then
    // are the patch words applied to the copy.
    Header header;
    std::memcpy(header.data(), original, header.size());
    ApplyPatchWords(header.data(), kind, headerWord1, headerWord6);
    return header;
}

// Parts are separated by ", "; an empty list gives an empty text.
std::string Join(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

} // namespace

// The chunk buffers are allocated once here and reused by every pair; the roles appear in problem
// texts.
CPatchDiff::CPatchDiff() : m_chunkA(kCompareChunk), m_chunkB(kCompareChunk)
{
    m_original.role = "original";
    m_translated.role = "translated";
}

std::size_t CPatchDiff::SectionCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_archives.begin(), m_archives.end(), [](const ArchiveReport& a) { return a.hasSection; }));
}

// Sums patch entries, one per changed name, so duplicate archive entries of one name count once.
std::size_t CPatchDiff::EntryCount() const
{
    std::size_t count = 0;
    for (const ArchiveReport& archive : m_archives)
        count += archive.changedCount;
    return count;
}

void CPatchDiff::CompareArchives(const std::string& archiveName, const std::string& originalPath,
                                 const std::string& translatedPath)
{
    // The per-archive problem count is reset before the report is pushed, because ComparePair
    // takes the report as m_archives.back().
    m_name = archiveName;
    m_archiveProblems = 0;
    m_archives.push_back({archiveName});
    ComparePair(originalPath, translatedPath);
    // Streams are closed here so that every early return inside ComparePair still releases both
    // files.
    m_original.stream.Close();
    m_translated.stream.Close();
    // E.g. 25 problems: 20 texts were kept by Problem, and this adds "and 5 more differences".
    if (m_archiveProblems > kMaxProblemsPerArchive)
        m_problems.push_back(m_name + ": and " + std::to_string(m_archiveProblems - kMaxProblemsPerArchive) +
                             " more differences");
}

void CPatchDiff::ComparePair(const std::string& originalPath, const std::string& translatedPath)
{
    ArchiveReport& report = m_archives.back();
    if (!OpenPair(originalPath, translatedPath))
        return;
    // Identical bytes skip every other check, including the name check, and leave entryCount at 0.
    if (SameBytes()) {
        report.identical = true;
        return;
    }
    CheckArchiveName();
    // Both sides are read before the test so that damage in both archives is reported at once.
    const bool originalRead = ReadSide(m_original);
    const bool translatedRead = ReadSide(m_translated);
    if (!originalRead || !translatedRead)
        return;
    // Directory and header layouts depend on the variant, so no further check is meaningful across
    // variants.
    if (m_original.variant != m_translated.variant) {
        Problem(std::string("the variants differ: the original is ") + LodVariantName(m_original.variant) +
                ", the translated " + LodVariantName(m_translated.variant));
        return;
    }
    report.entryCount = m_original.entries.size();
    // Heads and packing only report; a directory mismatch stops, since the entry comparison
    // matches entries by position.
    CheckHeads();
    CheckPacked();
    if (!CheckDirectories())
        return;
    std::vector<EntryChange> changes(m_original.entries.size());
    for (std::size_t k = 0; k < changes.size(); ++k)
        if (!CompareEntry(k, changes[k]))
            return;
    // m_archiveProblems includes problems from every earlier check, so any refused difference
    // keeps the whole archive out of the patch.
    if (m_archiveProblems == 0)
        AddSection(changes);
}

// The patch names the archive by a counted string, relative to the data folder.
void CPatchDiff::CheckArchiveName()
{
    // The length is checked first, so an overlong name gets only that one problem.
    if (m_name.size() > kMaxCountedString)
        Problem("the archive's name is longer than the 255 bytes a patch can hold");
    else if (m_name.find_first_of("/\\") != std::string::npos || !IsSafeArchiveName(m_name))
        Problem("a patch cannot name this archive (a separator, ':' or '..' in its name)");
}

bool CPatchDiff::OpenPair(const std::string& originalPath, const std::string& translatedPath)
{
    // Both opens are tried before either is reported, so two failures give two problems.
    const bool originalOpen = m_original.stream.Open(originalPath, "rb");
    const bool translatedOpen = m_translated.stream.Open(translatedPath, "rb");
    if (!originalOpen)
        Problem("the original cannot be opened: " + m_original.stream.ErrorText());
    if (!translatedOpen)
        Problem("the translated archive cannot be opened: " + m_translated.stream.ErrorText());
    return originalOpen && translatedOpen;
}

bool CPatchDiff::ReadSide(Side& side)
{
    const std::optional<LodVariant> variant = ReadLodVariant(side.stream);
    // An archive that only the wider read recognises is refused with a message of its own rather
    // than as a non-LOD file.
    if (const std::optional<LodVariant> readOnly = ReadAnyLodVariant(side.stream); !variant && readOnly) {
        Problem(std::string("the ") + side.role + " archive is a " + LodVariantName(*readOnly) +
                " archive, which the installer does not rewrite: no patch can carry a change to it");
        return false;
    }
    if (!variant) {
        Problem(std::string("the ") + side.role +
                " archive is not a LOD archive (its version text is neither "
                "MMVI nor MMVIII)");
        return false;
    }
    side.variant = *variant;
    // Fills the side's head and entries, which every later check reads.
    if (const ReadResult read = ReadLodIndex(side.stream, side.variant, side.head, side.entries); !read) {
        Problem(std::string("the ") + side.role + " archive is damaged: " + ReadReason(read, side.stream));
        return false;
    }
    return true;
}

bool CPatchDiff::SameBytes()
{
    // Sizes are compared first, so archives of different sizes never reach the byte comparison;
    // both streams are rewound before it.
    const std::uint64_t size = m_original.stream.Size();
    return size == m_translated.stream.Size() && m_original.stream.Seek(0) && m_translated.stream.Seek(0) &&
           SameStreamBytes(m_original.stream, m_translated.stream, size);
}

// The rewrite carries the head over from the original.
void CPatchDiff::CheckHeads()
{
    // Compares the first kLodHeadBytes bytes of each file and reports only the position of the
    // first differing byte.
    std::uint8_t original[kLodHeadBytes];
    std::uint8_t translated[kLodHeadBytes];
    if (!m_original.stream.Seek(0) || !m_original.stream.Read(original, sizeof original) ||
        !m_translated.stream.Seek(0) || !m_translated.stream.Read(translated, sizeof translated)) {
        Problem("the heads cannot be read");
        return;
    }
    const auto differs = std::mismatch(std::begin(original), std::end(original), std::begin(translated));
    if (differs.first != std::end(original))
        Problem("the 272 head bytes changed, first at byte " + std::to_string(differs.first - std::begin(original)));
    if (m_original.head.headWord3 != m_translated.head.headWord3)
        Problem("head word 3 changed " + FromTo(m_original.head.headWord3, m_translated.head.headWord3));
}

// The rewrite always writes a packed archive, so nothing else can be its result.
void CPatchDiff::CheckPacked()
{
    const Side& side = m_translated;
    const std::string notPacked = "the translated archive is not packed, and applying a patch always packs: ";
    // Packed entries follow the directory records back to back; e.g. 3 records of 32 bytes put
    // entry 1 at 96, and sizes 10 and 20 then put entries 2 and 3 at 106 and 116.
    std::uint64_t packedOffset = std::uint64_t{side.head.entryCount} * LayoutOf(side.variant).recordBytes;
    for (std::size_t k = 0; k < side.entries.size(); ++k) {
        if (side.entries[k].offset != packedOffset) {
            Problem(notPacked + "entry " + EntryNumber(k) + " " + Quoted(side.entries[k].NameText(side.variant)) +
                    " lies at offset " + std::to_string(side.entries[k].offset) + ", packed it would lie at " +
                    std::to_string(packedOffset));
            // Only the first misplaced entry is reported, since every later offset would differ
            // too.
            return;
        }
        packedOffset += side.entries[k].size;
    }
    // The content size must equal the end of the last packed entry, and the file must end exactly
    // there after the directory start.
    if (side.head.contentSize != packedOffset)
        Problem(notPacked + "its content size is " + std::to_string(side.head.contentSize) + ", packed it would be " +
                std::to_string(packedOffset));
    else if (side.stream.Size() != kLodDirectoryStart + packedOffset)
        Problem(notPacked + std::to_string(side.stream.Size() - kLodDirectoryStart - packedOffset) +
                " bytes follow the last entry");
}

// The rewrite keeps the original's directory: entries are matched by position
// and must keep their name fields byte for byte.
bool CPatchDiff::CheckDirectories()
{
    if (m_original.entries.size() != m_translated.entries.size()) {
        ReportCountMismatch();
        return false;
    }
    // The whole name field is compared, so bytes after the name's terminator count too.
    const std::size_t nameBytes = LayoutOf(m_original.variant).nameBytes;
    std::map<std::string_view, std::size_t> originalNames;
    for (std::size_t k = 0; k < m_original.entries.size(); ++k)
        originalNames.emplace(m_original.entries[k].NameText(m_original.variant), k);
    bool same = true;
    for (std::size_t k = 0; k < m_original.entries.size(); ++k) {
        const LodEntry& original = m_original.entries[k];
        const LodEntry& translated = m_translated.entries[k];
        if (std::memcmp(original.name.data(), translated.name.data(), nameBytes) == 0)
            continue;
        same = false;
        const std::string_view was = original.NameText(m_original.variant);
        const std::string_view is = translated.NameText(m_translated.variant);
        // Three cases: same text with different trailing bytes, a name that exists elsewhere in
        // the original (moved), or a name new to the original (renamed).
        if (was == is)
            EntryProblem(k, "its name field changed after the name's end");
        else if (originalNames.count(is))
            Problem("entry " + EntryNumber(k) + " " + Quoted(is) + " moved: the original has it at " +
                    EntryNumber(originalNames[is]) + " and " + Quoted(was) + " here");
        else
            Problem("entry " + EntryNumber(k) + " " + Quoted(was) + " renamed to " + Quoted(is));
    }
    // Any difference in a name field stops the pair before entries are compared.
    return same;
}

void CPatchDiff::ReportCountMismatch()
{
    Problem("entries added or removed: the original has " + std::to_string(m_original.entries.size()) +
            ", the translated " + std::to_string(m_translated.entries.size()));
    // Each name's count in the translated minus its count in the original.
    std::map<std::string_view, long> balance;
    for (const LodEntry& entry : m_translated.entries)
        ++balance[entry.NameText(m_translated.variant)];
    for (const LodEntry& entry : m_original.entries)
        --balance[entry.NameText(m_original.variant)];
    // Each report moves the balance one step toward zero, so a name is reported as many times as
    // its count differs, in the order of its side's directory.
    for (const LodEntry& entry : m_translated.entries) {
        long& surplus = balance[entry.NameText(m_translated.variant)];
        if (surplus > 0) {
            --surplus;
            Problem("entry " + Quoted(entry.NameText(m_translated.variant)) + " added");
        }
    }
    for (const LodEntry& entry : m_original.entries) {
        long& surplus = balance[entry.NameText(m_original.variant)];
        if (surplus < 0) {
            ++surplus;
            Problem("entry " + Quoted(entry.NameText(m_original.variant)) + " removed");
        }
    }
}

void CPatchDiff::CheckRecord(std::size_t k)
{
    const LodEntry& original = m_original.entries[k];
    const LodEntry& translated = m_translated.entries[k];
    if (original.word3 != translated.word3)
        EntryProblem(k, "word 3 of its directory record changed " + FromTo(original.word3, translated.word3));
    // Word 4 is compared only for variants whose records have it.
    if (HasWord4(m_original.variant) && original.word4 != translated.word4)
        EntryProblem(k, "word 4 of its directory record changed " + FromTo(original.word4, translated.word4));
}

bool CPatchDiff::CompareEntry(std::size_t k, EntryChange& change)
{
    // Record and header problems are only reported; only a failed read stops the archive.
    CheckRecord(k);
    std::uint8_t originalName[64];
    std::uint8_t translatedName[64];
    // Each read leaves its stream at the entry's first payload byte, which the payload comparison
    // below relies on.
    if (!ReadEntryPrefix(m_original.stream, m_original.entries[k], m_original.variant, originalName,
                         change.original) ||
        !ReadEntryPrefix(m_translated.stream, m_translated.entries[k], m_translated.variant, translatedName,
                         change.translated)) {
        EntryProblem(k, "it cannot be read");
        return false;
    }
    if (std::memcmp(originalName, translatedName, LayoutOf(m_original.variant).nameBytes) != 0)
        EntryProblem(k, "the name copy stored with its data changed");
    CheckHeaderWords(k, change);

    // Both streams stand at the entry's first payload byte.
    const bool samePayload =
        m_original.entries[k].payloadSize == m_translated.entries[k].payloadSize &&
        SameStreamBytes(m_original.stream, m_translated.stream, m_original.entries[k].payloadSize);
    change.changed = !samePayload || std::memcmp(change.original, change.translated, kEntryHeaderBytes) != 0;
    return true;
}

// The translated header must be what a patch entry with its words 1 and 6
// makes of the original's: the mirror word as either kind leaves it, every
// other word as the entry leaves it.
void CPatchDiff::CheckHeaderWords(std::size_t k, const EntryChange& change)
{
    const std::uint8_t* original = change.original;
    const std::uint8_t* translated = change.translated;
    // Words 1 and 6 are taken from the translated header, exactly as MakePatchEntry will set them,
    // and both kinds are applied to the original.
    const std::uint32_t storedSize = HeaderWord(translated, kStoredSizeWord);
    const std::uint32_t contentSize = HeaderWord(translated, kContentSizeWord);
    const Header plain = Patched(original, 0, storedSize, contentSize);
    const Header mirrored = Patched(original, kMirroringKind, storedSize, contentSize);

    // Every word but the mirror word must equal what the plain kind leaves.
    for (int index = 0; index < kHeaderWordCount; ++index)
        if (index != kMirrorWord && HeaderWord(translated, index) != HeaderWord(plain.data(), index))
            EntryProblem(k, "header word " + std::to_string(index) + " changed " +
                                FromTo(HeaderWord(original, index), HeaderWord(translated, index)));
    const std::uint32_t mirror = HeaderWord(translated, kMirrorWord);
    // The mirror word is accepted when either kind gives it.
    if (mirror != HeaderWord(plain.data(), kMirrorWord) && mirror != HeaderWord(mirrored.data(), kMirrorWord))
        EntryProblem(k, "header word 0 changed " + FromTo(HeaderWord(original, kMirrorWord), mirror) +
                            ", and a patch can only set it to header word 6 (" + Hex(contentSize) + ")");
}

// The rewrite finds entries by name, ignoring ASCII case, and gives every entry
// of one name the same replacement: one patch entry per name.
void CPatchDiff::AddSection(const std::vector<EntryChange>& changes)
{
    std::vector<std::vector<std::size_t>> groups;
    // groupOfName maps each name to the index of its group, so groups keep the order of first
    // appearance; names are matched ignoring ASCII case.
    FirstOfName<std::size_t> groupOfName;
    for (std::size_t k = 0; k < changes.size(); ++k) {
        const auto [found, added] =
            groupOfName.emplace(m_translated.entries[k].NameText(m_translated.variant), groups.size());
        if (added)
            groups.emplace_back();
        groups[found->second].push_back(k);
    }

    std::vector<CPatchWriter::Entry> entries;
    bool expressible = true;
    for (const std::vector<std::size_t>& group : groups) {
        // Groups with no changed entry need no patch entry.
        if (std::none_of(group.begin(), group.end(), [&](std::size_t k) { return changes[k].changed; }))
            continue;
        CPatchWriter::Entry entry;
        if (MakePatchEntry(group, changes, entry))
            entries.push_back(std::move(entry));
        else
            expressible = false;
    }
    if (!expressible)
        return;

    m_patch.AddSection(m_name);
    m_archives.back().hasSection = true;
    m_archives.back().changedCount = entries.size();
    for (CPatchWriter::Entry& entry : entries) {
        // The size is added before the entry is moved into the writer.
        m_payloadBytes += entry.payload.size();
        m_patch.Add(std::move(entry));
    }
}

bool CPatchDiff::MakePatchEntry(const std::vector<std::size_t>& group, const std::vector<EntryChange>& changes,
                                CPatchWriter::Entry& entry)
{
    // The first entry of the group supplies the name, words 1 and 6 and the payload; GroupAgrees
    // then checks them against every other member.
    const std::size_t first = group.front();
    entry.name = std::string(m_translated.entries[first].NameText(m_translated.variant));
    if (entry.name.size() > kMaxCountedString) {
        EntryProblem(first, "its name is longer than the 255 bytes a patch can hold");
        return false;
    }
    // The mirroring kind is chosen as soon as one member's mirror word differs between original
    // and translated.
    const bool mirrorChanges = std::any_of(group.begin(), group.end(), [&](std::size_t k) {
        return HeaderWord(changes[k].translated, kMirrorWord) != HeaderWord(changes[k].original, kMirrorWord);
    });
    entry.kind = mirrorChanges ? kMirroringKind : 0;
    entry.headerWord1 = HeaderWord(changes[first].translated, kStoredSizeWord);
    entry.headerWord6 = HeaderWord(changes[first].translated, kContentSizeWord);
    return ReadTranslatedPayload(first, entry.payload) && GroupAgrees(group, changes, entry);
}

// Applying the entry must give every archive entry of its name the translated bytes.
bool CPatchDiff::GroupAgrees(const std::vector<std::size_t>& group, const std::vector<EntryChange>& changes,
                             const CPatchWriter::Entry& entry)
{
    bool agrees = true;
    for (std::size_t k : group) {
        const EntryChange& change = changes[k];
        std::vector<std::string> differences;
        // The first member's payload is the one stored, so only the others are compared; headers
        // are checked for every member.
        if (k != group.front() && !TranslatedPayloadIs(k, entry.payload))
            differences.push_back("payload");
        const Header applied = Patched(change.original, entry.kind, entry.headerWord1, entry.headerWord6);
        for (int index = 0; index < kHeaderWordCount; ++index)
            if (HeaderWord(applied.data(), index) != HeaderWord(change.translated, index))
                differences.push_back("header word " + std::to_string(index));
        if (differences.empty())
            continue;
        agrees = false;
        EntryProblem(k, "it shares its name with entry " + EntryNumber(group.front()) +
                            ", and a patch replaces every entry of a name alike, but they need a different " +
                            Join(differences));
    }
    return agrees;
}

bool CPatchDiff::ReadTranslatedPayload(std::size_t k, std::string& payload)
{
    std::uint8_t nameCopy[64];
    std::uint8_t header[kEntryHeaderBytes];
    const LodEntry& entry = m_translated.entries[k];
    // The whole payload is held in memory, as it goes into the patch.
    payload.resize(entry.payloadSize);
    if (!ReadEntryPrefix(m_translated.stream, entry, m_translated.variant, nameCopy, header) ||
        !m_translated.stream.Read(payload.data(), payload.size())) {
        EntryProblem(k, "it cannot be read");
        return false;
    }
    return true;
}

bool CPatchDiff::TranslatedPayloadIs(std::size_t k, const std::string& payload)
{
    std::uint8_t nameCopy[64];
    std::uint8_t header[kEntryHeaderBytes];
    const LodEntry& entry = m_translated.entries[k];
    // A size difference is a difference, not a problem, so nothing is reported.
    if (entry.payloadSize != payload.size())
        return false;
    if (!ReadEntryPrefix(m_translated.stream, entry, m_translated.variant, nameCopy, header)) {
        EntryProblem(k, "it cannot be read");
        return false;
    }
    std::size_t done = 0;
    // done tracks the offset into the stored payload; e.g. a second chunk of 65536 bytes is
    // compared at offset 65536.
    const ChunkRun run =
        ReadInChunks(m_translated.stream, payload.size(), m_chunkA, [&](const std::uint8_t* data, std::size_t size) {
            const bool same = std::memcmp(data, payload.data() + done, size) == 0;
            done += size;
            return same;
        });
    if (run == ChunkRun::ReadFailed)
        EntryProblem(k, "it cannot be read");
    return run == ChunkRun::Done;
}

// From both streams' positions on; a failed read is a problem, not a difference.
bool CPatchDiff::SameStreamBytes(CFileStream& a, CFileStream& b, std::uint64_t count)
{
    bool otherFailed = false;
    // Each chunk of a is matched by a read of the same size from b, so both streams advance in
    // step.
    const ChunkRun run = ReadInChunks(a, count, m_chunkA, [&](const std::uint8_t* data, std::size_t size) {
        // otherFailed separates a failed read of b from a byte mismatch, which both stop the run.
        otherFailed = !b.Read(m_chunkB.data(), size);
        return !otherFailed && std::memcmp(data, m_chunkB.data(), size) == 0;
    });
    if (run == ChunkRun::ReadFailed || otherFailed)
        Problem("a read failed");
    // Returns false on a read failure as well as on a mismatch; only the failure adds a problem.
    return run == ChunkRun::Done;
}

void CPatchDiff::Problem(const std::string& text)
{
    // The count grows on every call, but only the first 20 texts per archive are kept.
    if (m_archiveProblems++ < kMaxProblemsPerArchive)
        m_problems.push_back(m_name + ": " + text);
}

void CPatchDiff::EntryProblem(std::size_t k, const std::string& text)
{
    // The entry is named by the original's name field.
    Problem("entry " + EntryNumber(k) + " " + Quoted(m_original.entries[k].NameText(m_original.variant)) + ": " +
            text);
}
