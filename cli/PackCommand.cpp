/*
 * Writes a copy of a LOD archive in which named files replace the entries of their names. Pack
 * first checks the output folder, then opens the archive, which must pass CheckWritable.
 * MatchFiles maps entry indices to files, and EncodeFiles fills PackedEntry slots indexed like the
 * directory. WriteNew then writes everything to a .part file through WriteArchive and moves it
 * over NEW. Entries without a replacement are copied from the open archive during the write, so
 * the reader must stay open until the move. The counts are then printed as a line or as a JSON
 * report.
 */
#include "ArchiveReader.h"
#include "Command.h"
#include "CommandFailure.h"
#include "CommandLine.h"
#include "AsciiCase.h"
#include "ConsoleSystem.h"
#include "EntryFileMatch.h"
#include "EntryNameIndex.h"
#include "EntryFiles.h"
#include "EntryKindReading.h"
#include "FileStream.h"
#include "JsonWriter.h"
#include "OutputFolder.h"
#include "PathText.h"
#include "TerminalText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] =
    "Usage: lodpatch pack ARCHIVE FILE... -o NEW [--raw] [--from-utf8] [--json] [-q]\n"
    "\n"
    "Writes NEW, a copy of the LOD archive in which each FILE replaces the entries\n"
    "of its file name (the letter case of A to Z does not matter), as 'lodpatch\n"
    "extract' wrote them: an entry the game keeps compressed is compressed again,\n"
    "and its header's size words are set to match. A picture, palette or sprite\n"
    "comes back from NAME.bmp (8-bit, or true colour whose every colour is in\n"
    "the palette), re-encoded as the game stores it, smaller levels rebuilt; a\n"
    "font from NAME.bmp and NAME.txt (its glyph sheet and metrics; either names\n"
    "both). A FILE whose content the entry already holds leaves the entry as it\n"
    "was, byte for byte. A FILE of another kind than its entry (a picture for a\n"
    "text, an entry as stored) is refused; nothing is written. Every other entry\n"
    "is copied unchanged; NEW is packed as the installer packs an archive.\n"
    "\n"
    "  ARCHIVE  the LOD archive to start from, such as original/Data/events.lod\n"
    "  FILE     an edited entry, such as texts/global.txt or pictures/title.bmp\n"
    "  -o NEW   the archive to write; never ARCHIVE itself\n"
    "  --raw    each FILE is an entry as stored, as 'extract --raw' wrote it\n"
    "  --from-utf8\n"
    "           convert texts from UTF-8 to Windows-1250, which the game reads\n"
    "           (without it a text that looks like UTF-8 gets a warning)\n"
    "  --json   report as one JSON object on stdout (errors stay on stderr)\n"
    "  -q, --quiet\n"
    "           only errors and warnings: no count of the entries replaced\n";

// One entry's data in the new archive.
struct PackedEntry {
    // True only when the file's encoding differs from what the entry already holds; false slots
    // are copied from the source archive.
    bool replaced = false;
    // Filled only when replaced is true.
    std::string stored; // name copy, header and payload
};

// The path's last component, which must match an entry's name.
std::string FileNameOf(const std::string& path)
{
    return NarrowPath(PathOf(path).filename());
}

// The name must be longer than ".png" itself, and the suffix is folded, so "TITLE.PNG" counts as
// well.
bool IsPngName(const std::string& fileName)
{
    return fileName.size() > 4 && FoldedAscii(fileName.substr(fileName.size() - 4)) == ".png";
}

// The name of the BMP that pack takes where a PNG was given.
std::string BmpNameOf(const std::string& pngName)
{
    // Called only on names IsPngName accepted, so the last 4 bytes are the suffix: "title.png"
    // becomes "title.bmp".
    return pngName.substr(0, pngName.size() - 4) + ".bmp";
}

// A FILE that is not there, most often a pattern such as texts/*.txt that
// the shell matched to nothing and passed on as it was.
void ReportMissingFile(const std::string& file, const std::string& archivePath)
{
    // The file's own text is passed to TerminalText as something to keep, so the path is shown as
    // given.
    std::string message = "no such file \"" + TerminalText(file, {file}) + "\"";
    // A pattern character suggests the shell passed an unmatched glob on unchanged, so the hint
    // points to list for the real names.
    if (file.find_first_of("*?[") != std::string::npos)
        message += " (no file matched the pattern); 'lodpatch list " + TerminalText(archivePath, {archivePath}) +
                   "' shows the entries, whose names the files take";
    // The system text for ENOENT is attached as the reason.
    ReportFailure(message, file, std::strerror(ENOENT));
}

// The entries each file replaces; empty with the problems printed when a file
// is missing, names no entry, or names one another file names too.
std::optional<std::map<std::size_t, std::string>>
MatchFiles(const CArchiveReader& archive, const std::string& archivePath, const std::vector<std::string>& files)
{
    // Ordered by entry index, so EncodeFiles works in directory order and problems appear in that
    // order.
    std::map<std::size_t, std::string> fileOf; // entry index -> file
    const CEntryNameIndex names(archive);
    bool ok = true;
    for (const std::string& file : files) {
        // symlink_status makes a link count as present even when its target is missing. A missing
        // file is reported and the loop goes on, so every problem is printed in one run.
        if (std::error_code error; !fs::exists(fs::symlink_status(PathOf(file), error))) {
            ReportMissingFile(file, archivePath);
            ok = false;
            continue;
        }
        const std::string name = FileNameOf(file);
        // Several entries may share a name; each of them takes the file.
        const std::vector<std::size_t> named = EntriesNamed(names, name);
        for (const std::size_t i : named) {
            // emplace fails when the entry already has a file; that is refused unless SameFont
            // accepts the two files together for this entry, as a font's sheet and metrics. The
            // first file stays recorded.
            if (!fileOf.emplace(i, file).second && !SameFont(archive.NameOf(archive.Entries()[i]), fileOf[i], file)) {
                ReportFailure("\"" + fileOf[i] + "\" and \"" + file + "\" both name the entry \"" +
                                  TerminalText(archive.NameOf(archive.Entries()[i])) + "\"",
                              file);
                ok = false;
            }
        }
        // The PNG advice is given only when the .bmp name would match an entry; any other
        // unmatched name gets the general hint.
        if (named.empty() && IsPngName(name) && !EntriesNamed(names, BmpNameOf(name)).empty()) {
            ReportFailure("\"" + file + "\" is a PNG, which lodpatch does not read; save it as " + BmpNameOf(name) +
                              " (8 bits indexed, or 24 bits) and give that",
                          file);
            ok = false;
        } else if (named.empty()) {
            ReportFailure("no entry named \"" + name + "\" in the archive; 'lodpatch list " +
                              TerminalText(archivePath, {archivePath}) +
                              "' shows its entries, whose names the files take",
                          file);
            ok = false;
        }
    }
    // Any problem empties the result, so nothing is encoded or written.
    return ok ? std::optional(fileOf) : std::nullopt;
}

// Encodes every file for its entry, as its kind asks; an entry whose content
// is the file's keeps its stored bytes, so that an unchanged file changes nothing.
bool EncodeFiles(CArchiveReader& archive, const std::map<std::size_t, std::string>& fileOf, const PackChoice& choice,
                 std::vector<PackedEntry>& packed)
{
    // Whether this is a sprites archive; it changes how ReadKind and PackFile read and build
    // entries.
    const bool sprites = IsSpritesArchive(archive);
    bool ok = true;
    for (const auto& [index, file] : fileOf) {
        const LodEntry& entry = archive.Entries()[index];
        const std::string name = archive.NameOf(entry);
        const std::string what = "entry " + std::to_string(index + 1) + " \"" + TerminalText(name) + "\"";
        std::string stored;
        // ReadKind fills stored with the entry's stored bytes. Empty bytes for an entry of
        // non-zero size mean it could not be read.
        const EntryKind kind = ReadKind(archive, entry, sprites, stored);
        if (stored.empty() && entry.size > 0) {
            ReportFailure(what + ": it cannot be read, or is too large to be looked into: " + archive.ErrorText(),
                          file);
            // A read failure stops at once, while an encoding failure below is noted and the
            // remaining files are still tried.
            return false;
        }
        const PackResult result = PackFile(kind, name, stored, archive.Variant(), sprites, file, choice);
        if (!result.ok) {
            // For a font, the fault can lie in the other file of its pair, so the report names
            // whichever file PackFile blamed.
            const std::string& faulty = result.faultyFile.empty() ? file : result.faultyFile;
            ReportFailure("\"" + faulty + "\" for " + what + ": " + result.problem, faulty);
            ok = false;
            continue;
        }
        if (!result.warning.empty())
            std::fprintf(stderr, "lodpatch: warning: \"%s\" for %s: %s\n", file.c_str(), what.c_str(),
                         result.warning.c_str());
        // An unchanged result leaves the slot unreplaced, so the entry is copied byte for byte.
        if (result.unchanged)
            continue;
        packed[index].stored = result.stored;
        packed[index].replaced = true;
    }
    return ok;
}

// The directory and every entry's data, packed in directory order.
bool WriteArchive(CArchiveReader& archive, const std::vector<PackedEntry>& packed, CFileStream& out)
{
    const LodLayout layout = LayoutOf(archive.Variant());
    const std::vector<LodEntry>& entries = archive.Entries();
    std::vector<std::uint32_t> sizes;
    // Content starts with the directory, recordBytes for each entry, and every entry's size is
    // added to it. The running total must stay within 32 bits, since the head and records hold
    // 4-byte sizes and offsets.
    std::uint64_t total = std::uint64_t{layout.recordBytes} * entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Checked before the cast below, which would otherwise cut the size short.
        if (packed[i].stored.size() > std::numeric_limits<std::uint32_t>::max()) {
            ReportFailure("the new archive would not fit the format's 4 GiB");
            return false;
        }
        // An entry that is not replaced keeps the size its directory record gives.
        sizes.push_back(packed[i].replaced ? static_cast<std::uint32_t>(packed[i].stored.size()) : entries[i].size);
        total += sizes.back();
        if (total > std::numeric_limits<std::uint32_t>::max()) {
            ReportFailure("the new archive would not fit the format's 4 GiB");
            return false;
        }
    }
    std::uint8_t headBytes[kLodHeadBytes];
    LodHead head = archive.Head();
    // Only contentSize is recomputed; the other head words are carried over from the original.
    head.contentSize = static_cast<std::uint32_t>(total);
    // The original head bytes are read so that every byte WriteLodHead does not set is kept.
    if (!archive.ReadHeadBytes(headBytes) || !WriteLodHead(out, headBytes, head))
        return false;
    // Offsets count from the directory's start, so the first entry's data lies right after all the
    // records. For example, with two entries of 100 and 50 bytes and R bytes per record, the
    // offsets are 2R and 2R + 100.
    std::uint32_t offset = layout.recordBytes * static_cast<std::uint32_t>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!WriteLodRecord(out, entries[i], offset, sizes[i], archive.Variant()))
            return false;
        offset += sizes[i];
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Data is written in the same order the records were, so each offset above points at its
        // entry.
        if (!packed[i].replaced) {
            if (!archive.CopyEntry(entries[i], true, out))
                return false;
            continue;
        }
        if (!out.Write(packed[i].stored.data(), packed[i].stored.size()))
            return false;
    }
    return true;
}

// Written aside and moved over NEW when complete: NEW is never half-written.
bool WriteNew(CArchiveReader& archive, const std::vector<PackedEntry>& packed, const std::string& path)
{
    // The archive is built under NEW.part and moved over NEW only when complete.
    const std::string temp = path + ".part";
    CFileStream::Remove(temp); // a link there is removed, not followed
    CFileStream out;
    // Close runs even when writing failed, and a failing Close also makes the result false.
    bool written = out.Open(temp, "wb") && WriteArchive(archive, packed, out) && out.Commit();
    written = out.Close() && written;
    CConsoleSystem system;
    // NEW is replaced only by a complete file; on any failure the .part file is removed and NEW is
    // left as it was.
    if (written && system.MoveOver(temp, path))
        return true;
    CFileStream::Remove(temp);
    // With no stream or move error, the failure came from reading the source archive, so its error
    // text is used instead.
    std::string reason = written ? system.LastErrorText() : out.ErrorText();
    if (reason.empty())
        reason = "reading the archive: " + archive.ErrorText();
    ReportFailure("cannot write \"" + path + "\": " + reason, path, reason);
    return false;
}

struct PackCounts {
    std::size_t replaced = 0;
    // Counts entries, not files: a file naming two entries counts twice.
    std::size_t unchanged = 0; // files whose content the entry already held
};

bool Pack(const std::string& path, const std::vector<std::string>& files, const std::string& output,
          const PackChoice& choice, PackCounts& counts)
{
    // Checked before the archive is opened, so a mistyped -o stops before any reading.
    if (!OutputFolderExists(output))
        return false;
    CArchiveReader archive;
    std::string problem;
    // The open accepts every variant, but CheckWritable must also pass before anything is matched
    // or written.
    if (!archive.Open(path, problem, CArchiveReader::Variants::Any) || !archive.CheckWritable(path, problem)) {
        ReportFailure(problem, path);
        return false;
    }
    const std::optional<std::map<std::size_t, std::string>> fileOf = MatchFiles(archive, path, files);
    // One slot per directory entry, all starting as not replaced.
    std::vector<PackedEntry> packed(archive.Entries().size());
    // The calls short-circuit: a failed match skips encoding, and a failed encoding writes
    // nothing.
    if (!fileOf || !EncodeFiles(archive, *fileOf, choice, packed) || !WriteNew(archive, packed, output)) {
        ReportFailure("nothing written");
        return false;
    }
    for (const PackedEntry& entry : packed)
        counts.replaced += entry.replaced ? 1 : 0;
    // Entries that had a file but kept their bytes: for example, 5 matched entries of which 3 were
    // replaced gives 2 unchanged.
    counts.unchanged = fileOf->size() - counts.replaced;
    return true;
}

void WriteReport(bool ok, const std::string& path, const std::string& output, const PackCounts& counts)
{
    CJsonWriter json(stdout);
    json.BeginReport("pack", ok);
    json.Key("archive");
    json.Path(path);
    json.Key("output");
    json.Path(output);
    json.Field("replacedCount", counts.replaced);
    json.Field("unchangedCount", counts.unchanged);
    json.EndObject();
}

int Run(const std::vector<std::string>& args)
{
    // Only -o takes a value; the rest are flags.
    const CCommandLine line(args, {"-o"}, {"--raw", "--from-utf8", "--json", kQuietFlag, kQuietLongFlag});
    if (!line.Error().empty())
        return UsageError(line.Error(), kUsage);
    if (line.Positionals().size() < 2)
        return UsageError("pack needs an ARCHIVE and at least one FILE", kUsage);
    const std::optional<std::string> output = line.Value("-o");
    if (!output || output->empty())
        return UsageError("pack needs the new archive: -o NEW", kUsage);
    std::error_code error;
    // Refuses when -o resolves to the archive's own file. When NEW does not exist yet, equivalent
    // sets an error and returns false, so packing goes on.
    if (fs::equivalent(PathOf(*output), PathOf(line.Positionals()[0]), error))
        return UsageError("-o names the archive itself; pack writes a copy", kUsage);

    const std::string& path = line.Positionals()[0];
    const std::vector<std::string> files(line.Positionals().begin() + 1, line.Positionals().end());
    PackCounts counts;
    PackChoice choice;
    choice.raw = line.Has("--raw");
    choice.fromUtf8 = line.Has("--from-utf8");
    // Pack reports its own failures; the JSON report is still written when it fails, with the
    // counts reached.
    const bool ok = Pack(path, files, *output, choice, counts);
    if (line.Has("--json"))
        WriteReport(ok, path, *output, counts);
    else if (ok && !IsQuiet(line))
        std::printf("%s: %zu %s replaced, %zu unchanged\n", output->c_str(), counts.replaced,
                    counts.replaced == 1 ? "entry" : "entries", counts.unchanged);
    return ok ? kExitOk : kExitFailed;
}

} // namespace

const Command kPackCommand = {"pack", "put edited files back into a copy of a LOD archive", kUsage, Run};
