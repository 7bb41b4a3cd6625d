/*
 * Implements 'lodpatch extract'. Run parses the line and either extracts one archive, perhaps by
 * entry names, or splits a data folder or several archives into a subfolder each. Each archive
 * goes through Extract, which opens it, selects entries, makes the folder and calls ExtractAll.
 * ExtractAll clears each entry's file names by safety and first use. It then writes edited files
 * from FilesOfEntry, content from bytes already read, or a copy from the archive. Every written
 * file is added to one list shared by all archives, which the JSON report gives.
 */
#include "ArchiveReader.h"
#include "AsciiCase.h"
#include "Command.h"
#include "CommandFailure.h"
#include "CommandLine.h"
#include "EntryCompression.h"
#include "EntryFiles.h"
#include "EntryKindReading.h"
#include "GamePaths.h"
#include "FileStream.h"
#include "JsonWriter.h"
#include "PathText.h"
#include "TerminalText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] =
    "Usage: lodpatch extract ARCHIVE [NAME...] -o DIR [--raw] [--json] [-q]\n"
    "       lodpatch extract DATA | ARCHIVE... -o DIR [--raw] [--json] [-q]\n"
    "\n"
    "Writes entries of a LOD archive to files in DIR, each named as its entry,\n"
    "with the content the game reads: a compressed entry is inflated ('lodpatch\n"
    "pack' puts edited files back). A picture, palette or sprite becomes NAME.bmp,\n"
    "an 8-bit BMP keeping its palette and every pixel's index (a sprite's colours\n"
    "live in another archive: its palette is a grey ramp); a font (*.fnt) becomes\n"
    "NAME.bmp, a sheet of its 256 glyphs, and NAME.txt, their metrics. An entry\n"
    "stored in a form lodpatch does not read is written only with --raw.\n"
    "Without NAMEs every entry is written. An entry whose name is not a safe\n"
    "file name (a separator, ':', a device name, \"..\", ...) is skipped and\n"
    "reported; of entries that share a file name, letter case aside, only the\n"
    "first is written. The game's names are Windows-1250; outside Windows the\n"
    "files are named in UTF-8, as 'lodpatch list' shows them.\n"
    "Given a data folder (every *.lod in it) or several archives, it writes\n"
    "each archive's entries to a folder of DIR named as the archive less .lod\n"
    "(DIR/icons for icons.lod): the tree 'lodpatch build' takes back.\n"
    "\n"
    "  ARCHIVE  the LOD archive, such as data/events.lod\n"
    "  DATA     a folder of archives, such as the game's Data folder\n"
    "  NAME     an entry to write; the letter case of A to Z does not matter\n"
    "  -o DIR   the folder to write to; made when missing\n"
    "  --raw    write each entry as stored (name copy, header and payload),\n"
    "           not its content\n"
    "  --json   report as one JSON object on stdout (errors stay on stderr)\n"
    "  -q, --quiet\n"
    "           only errors and warnings: no count of the files written\n";

// One run's settings; whole is --raw. Each archive of a split gets a copy with its own outDir,
// which stays non-empty.
struct ExtractJob {
    std::string outDir;
    bool whole = false;
    bool json = false;
    bool quiet = false;
};

// A file extract wrote: the entry's name and the file's path.
struct WrittenFile {
    std::string name;
    std::string path;
};

// The entries the names pick, in directory order; all of them without names.
std::vector<const LodEntry*> Select(const CArchiveReader& archive, const std::vector<std::string>& names,
                                    std::vector<std::string>& unmatched)
{
    // Without names every flag starts true; a name picking several entries marks each, and one
    // picking none is collected in unmatched.
    std::vector<bool> picked(archive.Entries().size(), names.empty());
    for (const std::string& wanted : names) {
        bool found = false;
        for (std::size_t i = 0; i < picked.size(); ++i)
            if (NamePicks(wanted, archive.NameOf(archive.Entries()[i])))
                picked[i] = found = true;
        if (!found)
            unmatched.push_back(wanted);
    }
    std::vector<const LodEntry*> selected;
    for (std::size_t i = 0; i < picked.size(); ++i)
        if (picked[i])
            selected.push_back(&archive.Entries()[i]);
    return selected;
}

bool IsDeviceName(const std::string& name)
{
    // The stem runs to the first dot and loses trailing spaces, so "CON .txt" and "aux.dat" are
    // device names; "com0" and "com10" are not.
    std::string stem = FoldedAscii(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul")
        return true;
    // COM1 to COM9 and LPT1 to LPT9 only: four letters exactly, ending in a digit from 1 to 9.
    return stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) && stem[3] >= '1' &&
           stem[3] <= '9';
}

// An entry's name comes from the archive and becomes a file name in DIR: it
// must not reach out of DIR (separators, drives, streams, "..") nor be a name
// that Windows would store otherwise or take for a device. The same rule holds
// on every platform, so an archive extracts alike everywhere.
bool IsSafeFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("/\\:<>\"|?*", c) != nullptr)
            return false;
    return name.back() != '.' && name.back() != ' ' && !IsDeviceName(name);
}

bool IsSymlink(const std::string& path)
{
    std::error_code error;
    // symlink_status does not follow the link; on an error the status is no symlink, so the result
    // is false.
    return std::filesystem::is_symlink(std::filesystem::symlink_status(PathOf(path), error));
}

bool MakeFolder(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(PathOf(folder), error);
    // Success is judged by the folder existing afterwards, so a folder that already exists passes
    // whatever create_directories reported.
    return std::filesystem::is_directory(PathOf(folder), error);
}

// The name makes the file name as the file system spells it (UTF-8 here).
std::string PathFor(const std::string& name, const ExtractJob& job)
{
    const std::string& dir = job.outDir;
    // dir.back() needs outDir non-empty, which Run checks for -o and SubFolder keeps.
    // EntryFileName spells the name here and in FirstToUse alike, so both see the same file names.
    const bool endsInSeparator = dir.back() == '/' || dir.back() == '\\';
    return dir + (endsInSeparator ? "" : std::string(1, kPathSeparator)) + EntryFileName(name);
}

// A symbolic link already in DIR is reported and left alone; anything else
// there (a file, a hard link) is replaced by a new file, never written through.
bool CreateIn(const std::string& path, const ExtractJob& job, CFileStream& out)
{
    const std::string& dir = job.outDir;
    // Checked before Create, so a link already in DIR is reported rather than opened.
    if (IsSymlink(path)) {
        ReportFailure("\"" + TerminalText(path, {dir}) + "\" is a symbolic link; not written", path);
        return false;
    }
    if (!out.Create(path)) {
        std::fprintf(stderr, "lodpatch: cannot create \"%s\": %s\n", TerminalText(path, {dir}).c_str(),
                     out.ErrorText().c_str());
        return false;
    }
    return true;
}

bool WriteBytes(const std::string& name, const char* bytes, std::size_t size, const ExtractJob& job)
{
    const std::string path = PathFor(name, job);
    CFileStream out;
    if (!CreateIn(path, job, out))
        return false;
    if (out.Write(bytes, size) && out.Close())
        return true;
    out.Close();
    // Removed so a truncated file is not left to pass for a whole entry.
    CFileStream::Remove(path);
    ReportFailure("cannot write \"" + TerminalText(path, {job.outDir}) + "\": " + out.ErrorText(), path,
                  out.ErrorText());
    return false;
}

bool WriteEditedFile(const EditedFile& file, const ExtractJob& job)
{
    return WriteBytes(file.name, file.bytes.data(), file.bytes.size(), job);
}

bool WriteEntry(CArchiveReader& archive, const LodEntry& entry, const ExtractJob& job)
{
    const std::string& dir = job.outDir;
    const std::string path = PathFor(archive.NameOf(entry), job);
    CFileStream out;
    if (!CreateIn(path, job, out))
        return false;
    std::string problem; // in the entry's data, not in the writing
    // With --raw the entry is copied as stored; otherwise its content is copied, and a fault in
    // the entry's data lands in problem.
    if ((job.whole ? archive.CopyEntry(entry, true, out) : archive.CopyContent(entry, out, problem)) && out.Close())
        return true;
    out.Close();
    CFileStream::Remove(path);
    // What failed is the writing where the new file keeps a reason, else the archive's reading.
    const std::string reason =
        out.ErrorText().empty() ? "reading the archive: " + archive.ErrorText() : out.ErrorText();
    // A fault in the entry's data is reported as such, with no file system reason.
    if (!problem.empty())
        ReportFailure("\"" + TerminalText(path, {dir}) + "\" not written: " + problem, path);
    else
        ReportFailure("cannot write \"" + TerminalText(path, {dir}) + "\": " + reason, path, reason);
    return false;
}

// An entry already read whole for its kind is written from memory, not read
// again: its payload as it is, or inflated.
bool WriteFromStored(CArchiveReader& archive, const LodEntry& entry, const std::string& stored, const ExtractJob& job)
{
    const LodLayout layout = LayoutOf(archive.Variant());
    const auto* header = reinterpret_cast<const std::uint8_t*>(stored.data()) + layout.nameBytes;
    // An uncompressed entry's payload follows the prefix and is written as it stands.
    if (!IsCompressed(header))
        return WriteBytes(archive.NameOf(entry), stored.data() + layout.prefixBytes,
                          stored.size() - layout.prefixBytes, job);
    std::string content;
    if (!ContentOf(stored, archive.Variant(), content))
        return WriteEntry(archive, entry, job); // which says what is wrong
    return WriteBytes(archive.NameOf(entry), content.data(), content.size(), job);
}

// Whether no earlier entry took any of these file names; they are taken when
// none did.
bool FirstToUse(const std::vector<EditedFile>& files, std::set<std::string>& namesWritten)
{
    // Every name is checked before any is taken, so a font whose NAME.txt clashes claims neither
    // file; "Icon" after "icon" is skipped.
    for (const EditedFile& file : files)
        if (namesWritten.count(FoldedAscii(EntryFileName(file.name))) != 0)
            return false;
    for (const EditedFile& file : files)
        namesWritten.insert(FoldedAscii(EntryFileName(file.name)));
    return true;
}

// A picture's or font's files; those written are listed.
bool WriteFiles(const std::vector<EditedFile>& files, const ExtractJob& job, const std::string& name,
                std::vector<WrittenFile>& written)
{
    // Stops at the first file that fails; files written before it stay listed.
    for (const EditedFile& file : files) {
        if (!WriteEditedFile(file, job))
            return false;
        written.push_back({name, PathFor(file.name, job)});
    }
    return true;
}

// Writes what it can; false when any selected entry was refused or failed.
bool ExtractAll(CArchiveReader& archive, const std::vector<const LodEntry*>& selected, const ExtractJob& job,
                std::vector<WrittenFile>& written)
{
    bool allWritten = true;
    std::set<std::string> namesWritten; // folded, as the game compares them
    // Read once for all entries, as it decides how every entry is looked into.
    const bool sprites = IsSpritesArchive(archive);
    std::string stored; // one buffer for every entry
    for (const LodEntry* entry : selected) {
        const std::string name = archive.NameOf(*entry);
        // The entry's place in the directory, counted from 1, for messages.
        const std::size_t number = static_cast<std::size_t>(entry - archive.Entries().data()) + 1;
        // Cleared for each entry, so bytes of the previous entry never reach FilesOfEntry or
        // WriteFromStored.
        stored.clear();
        // Kinds are looked into only without --raw, when the archive is not read-only and, outside
        // a sprites archive, the entry is not large data. Otherwise the entry counts as Stored,
        // has no edited files and goes to WriteEntry.
        const bool looked = !job.whole && !archive.IsReadOnly() && (sprites || !archive.IsLargeData(*entry));
        const EntryKind kind = looked ? ReadKind(archive, *entry, sprites, stored) : EntryKind::Stored;
        const std::vector<EditedFile> files =
            looked ? FilesOfEntry(kind, name, stored, archive.Variant()) : std::vector<EditedFile>();
        // Text and data already read are written from stored, sparing a second read of the
        // archive.
        const bool fromStored = !stored.empty() && (kind == EntryKind::Data || kind == EntryKind::Text);
        if (!IsSafeFileName(name)) {
            ReportFailure("entry " + std::to_string(number) + " \"" + TerminalText(name) +
                          "\" not written: its name is not a safe file name");
            allWritten = false;
        } else if (!FirstToUse(files.empty() ? std::vector<EditedFile>{{name, {}}} : files, namesWritten)) {
            // A name taken earlier is only warned about: allWritten stays true.
            std::fprintf(stderr, "lodpatch: entry %zu \"%s\" not written: an earlier entry has that name\n", number,
                         TerminalText(name).c_str());
        } else if (!files.empty() ? WriteFiles(files, job, name, written)
                   : fromStored   ? WriteFromStored(archive, *entry, stored, job)
                                  : WriteEntry(archive, *entry, job)) {
            // WriteFiles listed its files already; a single file is listed here.
            if (files.empty())
                written.push_back({name, PathFor(name, job)});
        } else {
            allWritten = false;
        }
    }
    return allWritten;
}

// The files are those written, also after a failure.
void WriteReport(bool ok, const std::string& path, const std::vector<std::string>& archives, const ExtractJob& job,
                 const std::vector<WrittenFile>& written)
{
    // archive is the first argument as given; archives lists every archive extracted, and
    // fileCount counts files across all of them.
    CJsonWriter json(stdout);
    json.BeginReport("extract", ok);
    json.Key("archive");
    json.Path(path);
    json.Key("archives");
    json.BeginArray();
    for (const std::string& archive : archives)
        json.Path(archive);
    json.EndArray();
    json.Key("output");
    json.Path(job.outDir);
    json.Field("raw", job.whole);
    json.Field("fileCount", written.size());
    json.Key("files");
    json.BeginArray();
    for (const WrittenFile& file : written) {
        json.BeginObject();
        json.Field("name", file.name);
        json.Key("path");
        json.Path(file.path);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

// Writes what it can of the selection; false when any of it failed.
bool Extract(const std::string& path, const std::vector<std::string>& names, const ExtractJob& job,
             std::vector<WrittenFile>& written)
{
    CArchiveReader archive;
    std::string error;
    if (!archive.Open(path, error, CArchiveReader::Variants::Any)) {
        ReportFailure(error, path);
        return false;
    }
    std::vector<std::string> unmatched;
    const std::vector<const LodEntry*> selected = Select(archive, names, unmatched);
    // Any unknown name stops this archive before the folder is made or any file is written.
    if (!unmatched.empty()) {
        std::string list;
        for (const std::string& name : unmatched)
            list += (list.empty() ? "\"" : ", \"") + name + "\"";
        ReportFailure("no entry named " + list + " in \"" + path + "\"; nothing written ('lodpatch list " + path +
                          "' shows its entries)",
                      path);
        return false;
    }
    if (!MakeFolder(job.outDir)) {
        ReportFailure("cannot make the folder \"" + job.outDir + "\"", job.outDir);
        return false;
    }
    // written holds the files of earlier archives too; the count printed is this archive's alone.
    const std::size_t before = written.size();
    const bool ok = ExtractAll(archive, selected, job, written);
    const std::size_t count = written.size() - before;
    // For example "1 file written to out" or "12 files written to out"; left out under --json or
    // -q.
    if (!job.json && !job.quiet)
        std::printf("%zu %s written to %s\n", count, count == 1 ? "file" : "files", job.outDir.c_str());
    return ok;
}

// The archives of a data folder, or the archives given: each goes to a folder
// of its own. Empty when the line names one archive (and perhaps entries).
std::vector<std::string> ArchivesToSplit(const std::vector<std::string>& positionals, bool& listFailed)
{
    std::error_code error;
    std::vector<std::string> archives;
    if (fs::is_directory(PathOf(positionals[0]), error)) {
        // A listing error ends the loop and keeps what was found so far, with listFailed set.
        for (fs::directory_iterator item(PathOf(positionals[0]), error), end; !error && item != end;
             item.increment(error)) {
            std::error_code typeError;
            if (item->is_regular_file(typeError) && IsLodName(NarrowPath(item->path().filename())))
                archives.push_back(NarrowPath(item->path()));
        }
        listFailed = static_cast<bool>(error);
        if (listFailed)
            ReportFailure("cannot list \"" + positionals[0] + "\": " + error.message(), positionals[0],
                          error.message());
        // Sorted so archives are extracted and reported in a fixed order.
        std::sort(archives.begin(), archives.end());
        return archives;
    }
    // A single positional is always one archive.
    if (positionals.size() < 2)
        return {};
    for (const std::string& path : positionals)
        if (!IsLodName(NarrowPath(PathOf(path).filename())) || !fs::is_regular_file(PathOf(path), error))
            return {};
    return positionals;
}

std::string SubFolder(const std::string& dir, const std::string& archivePath)
{
    const bool endsInSeparator = dir.back() == '/' || dir.back() == '\\';
    // The folder is named as the archive less .lod, such as DIR/icons for icons.lod.
    return dir + (endsInSeparator ? "" : std::string(1, kPathSeparator)) +
           FolderOfArchive(NarrowPath(PathOf(archivePath).filename()));
}

int Run(const std::vector<std::string>& args)
{
    // -o takes a value; the other flags stand alone.
    const CCommandLine line(args, {"-o"}, {"--raw", "--json", kQuietFlag, kQuietLongFlag});
    if (!line.Error().empty())
        return UsageError(line.Error(), kUsage);
    if (line.Positionals().empty())
        return UsageError("extract needs an ARCHIVE", kUsage);
    const std::optional<std::string> outDir = line.Value("-o");
    if (!outDir || outDir->empty())
        return UsageError("extract needs a folder: -o DIR", kUsage);

    const ExtractJob job = {*outDir, line.Has("--raw"), line.Has("--json"), IsQuiet(line)};
    bool listFailed = false;
    std::vector<std::string> archives = ArchivesToSplit(line.Positionals(), listFailed);
    std::error_code error;
    // Recomputed here, as the list from ArchivesToSplit is empty for a single archive too.
    const bool folderGiven = fs::is_directory(PathOf(line.Positionals()[0]), error);
    // A data folder takes no NAMEs and no further archives; this is refused before any archive is
    // extracted.
    if (folderGiven && line.Positionals().size() > 1)
        return UsageError("a data folder is extracted whole: give NAMEs with one ARCHIVE", kUsage);
    // An empty data folder fails the run, yet the JSON report is still written.
    if (folderGiven && archives.empty() && !listFailed) {
        ReportFailure("\"" + line.Positionals()[0] +
                          "\" holds no *.lod archive; give the game's Data folder or an ARCHIVE",
                      line.Positionals()[0]);
        listFailed = true;
    }
    std::vector<WrittenFile> written;
    // A listing failure already fails the run, though the archives found are still extracted.
    bool ok = !listFailed;
    if (archives.empty() && !folderGiven) {
        const std::vector<std::string> names(line.Positionals().begin() + 1, line.Positionals().end());
        ok = Extract(line.Positionals()[0], names, job, written);
        // Added so the report lists the one archive too.
        archives.push_back(line.Positionals()[0]);
    } else {
        for (const std::string& archive : archives) {
            ExtractJob own = job;
            own.outDir = SubFolder(*outDir, archive);
            // Extract comes first, so one failure never skips the archives after it.
            ok = Extract(archive, {}, own, written) && ok;
        }
    }
    if (job.json)
        WriteReport(ok, line.Positionals()[0], archives, job, written);
    return ok ? kExitOk : kExitFailed;
}

} // namespace

// Registers the command under "extract" with its one-line summary, usage text and entry point Run.
const Command kExtractCommand = {"extract", "write entries of a LOD archive to files", kUsage, Run};
