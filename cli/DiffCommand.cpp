/*
 * Implements the diff command. It pairs the archives of ORIGINAL and TRANSLATED, compares each
 * pair, checks that changed entries keep the kind the game reads, and writes the patch only when
 * no problem was found. Run parses the line, and Diff takes the steps in order: output folder,
 * pairs, output not an archive, compare, problems, write. Along the way Diff fills the Unpaired
 * lists, the CPatchDiff and the patch size, which Run then reports as JSON or as a summary.
 * Problems gather in the CPatchDiff and are printed together, and a usage error skips any report.
 */
#include "ArchiveReader.h"
#include "AsciiCase.h"
#include "Command.h"
#include "CommandFailure.h"
#include "CommandLine.h"
#include "ConsoleSystem.h"
#include "Cp1250.h"
#include "EntryKindReading.h"
#include "FileStream.h"
#include "GamePaths.h"
#include "JsonWriter.h"
#include "PatchDiff.h"
#include "OutputFolder.h"
#include "PathText.h"
#include "TerminalText.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The lines up to the first empty one are the synopsis that UsageError prints.
constexpr char kUsage[] =
    "Usage: lodpatch diff ORIGINAL TRANSLATED -o PATCH [--json] [-q]\n"
    "\n"
    "Builds the patch that turns the original LOD archives into the translated ones:\n"
    "applying PATCH to ORIGINAL gives TRANSLATED byte for byte.\n"
    "\n"
    "ORIGINAL and TRANSLATED are two data folders, whose *.lod archives are paired\n"
    "by name ignoring case (subfolders are not searched; an archive in only one of\n"
    "them is skipped), or two archives, named in the patch as TRANSLATED is.\n"
    "\n"
    "A patch only replaces entries' payloads and header words 0, 1 and 6, and\n"
    "applying it always packs an archive. Anything else (an entry added, removed,\n"
    "renamed or moved, a changed head, directory record or other header word, an\n"
    "unpacked translated archive) is listed on stderr and nothing is written;\n"
    "so is a changed entry that is no longer what the game reads as its kind (a\n"
    "picture, palette, sprite or font packed from its stored bytes), and an\n"
    "edited sprite, whose sizes and line table a patch cannot set.\n"
    "When nothing differs, the patch is written all the same (it changes\n"
    "nothing) and a warning says so.\n"
    "\n"
    "  -o, --output PATCH  the patch file to write\n"
    "  --json              report as one JSON object on stdout (errors stay on stderr)\n"
    "  -q, --quiet         only errors and warnings: no summary\n";

// One archive to compare: name is the translated file's name, which the patch carries, and the two
// paths are full paths to each side.
struct ArchivePair {
    std::string name; // as the patch names it
    std::string originalPath;
    std::string translatedPath;
};

// What the folders held besides the pairs.
struct Unpaired {
    std::vector<std::string> onlyOriginal;
    std::vector<std::string> onlyTranslated;
};

enum class PathKind { Missing, Folder, File };

// A path whose status cannot be read counts as missing; anything that is not a directory, a
// special file too, counts as an archive.
PathKind KindOf(const std::string& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(PathOf(path), error);
    if (error || !fs::exists(status))
        return PathKind::Missing;
    return fs::is_directory(status) ? PathKind::Folder : PathKind::File;
}

std::string InFolder(const std::string& folder, const std::string& name)
{
    // Adds a separator only when the folder lacks one: "data" and "a.lod" give "data", the
    // platform separator, then "a.lod", while "data/" gives "data/a.lod".
    const bool endsInSeparator = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
    return folder + (endsInSeparator ? "" : std::string(1, kPathSeparator)) + name;
}

// The *.lod files directly in the folder, by their names folded to lower case.
using ArchivesByName = std::map<std::string, std::vector<std::string>>;

bool ListArchives(const std::string& folder, ArchivesByName& archives)
{
    std::error_code error;
    // Stops at the first listing error; a file whose type cannot be read is skipped, since
    // is_regular_file then returns false.
    for (fs::directory_iterator item(PathOf(folder), error), end; !error && item != end; item.increment(error)) {
        std::error_code typeError;
        const std::string name = NarrowPath(item->path().filename());
        // Names that differ only in case share one key, so the pairing can find them.
        if (item->is_regular_file(typeError) && IsLodName(name))
            archives[FoldedAscii(name)].push_back(name);
    }
    if (error)
        ReportFailure("cannot list \"" + TerminalText(folder, {folder}) + "\": " + error.message(), folder,
                      error.message());
    return !error;
}

void PairFolders(const std::string& original, const ArchivesByName& originals, const std::string& translated,
                 const ArchivesByName& translations, std::vector<ArchivePair>& pairs, Unpaired& unpaired,
                 CPatchDiff& diff)
{
    // An archive is unpaired only when no archive of the other folder folds to its name, so
    // "Data.LOD" pairs with "data.lod".
    for (const auto& [folded, names] : originals)
        if (!translations.count(folded))
            unpaired.onlyOriginal.insert(unpaired.onlyOriginal.end(), names.begin(), names.end());
    for (const auto& [folded, names] : translations) {
        const auto found = originals.find(folded);
        if (found == originals.end()) {
            unpaired.onlyTranslated.insert(unpaired.onlyTranslated.end(), names.begin(), names.end());
        } else if (names.size() > 1 || found->second.size() > 1) {
            diff.AddProblem(names.front() + ": more than one archive of this name, ignoring case, in one folder");
        } else {
            pairs.push_back(
                {names.front(), InFolder(original, found->second.front()), InFolder(translated, names.front())});
        }
    }
}

// Pairs the archives to compare; an exit status when that already fails.
std::optional<int> FindPairs(const std::string& original, const std::string& translated,
                             std::vector<ArchivePair>& pairs, Unpaired& unpaired, CPatchDiff& diff)
{
    const PathKind originalKind = KindOf(original);
    const PathKind translatedKind = KindOf(translated);
    // Missing paths are checked before their kinds, so a mistyped path is reported as missing and
    // not as a mismatch.
    if (originalKind == PathKind::Missing || translatedKind == PathKind::Missing) {
        const std::string& missing = originalKind == PathKind::Missing ? original : translated;
        ReportFailure("\"" + TerminalText(missing, {missing}) + "\" does not exist", missing);
        return kExitFailed;
    }
    // A usage error: Run returns its status without a report.
    if (originalKind != translatedKind)
        return UsageError("ORIGINAL and TRANSLATED must both be folders or both be archives", kUsage);
    if (originalKind == PathKind::File) {
        pairs.push_back({NarrowPath(PathOf(translated).filename()), original, translated});
        return std::nullopt;
    }
    ArchivesByName originals;
    ArchivesByName translations;
    // When the original folder cannot be listed, the translated one is not listed, so a single
    // failure is reported.
    if (!ListArchives(original, originals) || !ListArchives(translated, translations))
        return kExitFailed;
    PairFolders(original, originals, translated, translations, pairs, unpaired, diff);
    return std::nullopt;
}

// The archives are read only after the patch is written: it must not be one of them.
bool IsOneOf(const std::string& output, const std::vector<ArchivePair>& pairs)
{
    // An error from equivalent, such as an output that does not exist yet, leaves the result
    // false, so a new patch path never matches an archive.
    std::error_code error;
    for (const ArchivePair& pair : pairs)
        if (fs::equivalent(PathOf(output), PathOf(pair.originalPath), error) ||
            fs::equivalent(PathOf(output), PathOf(pair.translatedPath), error))
            return true;
    return false;
}

// Written aside, pushed to the disk and renamed over the path: a failure (a
// full disk) leaves the patch that was there, and a link planted at either name
// is replaced, never written through.
// On false, why says what the system refused.
bool WritePatchFile(const std::string& path, const std::string& bytes, std::string& why)
{
    // The aside file lies next to the patch, in the same folder.
    const std::string aside = path + ".partial";
    CFileStream out;
    CConsoleSystem system;
    // Each step runs only if the one before succeeded, and the first failing step leaves its
    // reason in the stream.
    const bool written = out.Create(aside) && out.Write(bytes.data(), bytes.size()) && out.Commit() && out.Close();
    if (written && system.MoveOver(aside, path))
        return true;
    // A failed write takes its reason from the stream, and a failed move takes it from the system;
    // the aside file is then closed and removed in both cases.
    why = written ? system.LastErrorText() : out.ErrorText();
    out.Close();
    CFileStream::Remove(aside);
    return false;
}

// The archives' names are file names as the folders hold them; entry names
// are Windows-1250, as the game keeps them.
void ReportProblems(const CPatchDiff& diff, const std::vector<ArchivePair>& pairs)
{
    std::vector<std::string> fileNames;
    for (const ArchivePair& pair : pairs)
        fileNames.push_back(pair.name);
    // This line is kept as the run's failure; the problem lines follow on stderr, indented and
    // without the prefix.
    ReportFailure("these differences cannot be carried by a patch; nothing was written:");
    for (const std::string& problem : diff.Problems())
        std::fprintf(stderr, "  %s\n", TerminalText(problem, fileNames).c_str());
}

void PrintNames(const char* heading, const std::vector<std::string>& names)
{
    if (names.empty())
        return;
    std::printf("%s", heading);
    // The names follow the heading on one line, as in "Skipped, only in ORIGINAL: a.lod, b.lod".
    for (std::size_t i = 0; i < names.size(); ++i)
        std::printf("%s%s", i == 0 ? " " : ", ", TerminalText(names[i], {names[i]}).c_str());
    std::printf("\n");
}

void PrintSummary(const CPatchDiff& diff, const Unpaired& unpaired, const std::string& patchPath,
                  std::size_t patchBytes)
{
    for (const CPatchDiff::ArchiveReport& archive : diff.Archives()) {
        const std::string name = TerminalText(archive.name, {archive.name}); // a file name as the folder holds it
        // An identical archive gets no section; an archive that differs only outside its entries
        // still gets a section with no entries, which makes applying pack it.
        if (archive.identical)
            std::printf("%s: identical, no section\n", name.c_str());
        else if (archive.changedCount == 0)
            std::printf("%s: no entry changed; a section with no entries packs it\n", name.c_str());
        else
            std::printf("%s: %zu of %zu entries to replace\n", name.c_str(), archive.changedCount,
                        archive.entryCount);
    }
    PrintNames("Skipped, only in ORIGINAL:", unpaired.onlyOriginal);
    PrintNames("Skipped, only in TRANSLATED:", unpaired.onlyTranslated);
    // The cast matches %llu whatever integer type PayloadBytes returns.
    std::printf("Compared %zu archive(s): %zu section(s), %zu entries, %llu payload bytes.\n", diff.Archives().size(),
                diff.SectionCount(), diff.EntryCount(), static_cast<unsigned long long>(diff.PayloadBytes()));
    std::printf("Wrote %s (%zu bytes).\n", TerminalText(patchPath, {patchPath}).c_str(), patchBytes);
}

// The patch's size is null when none was written; the problems are those
// that kept it from being written.
void WriteReport(bool ok, const std::vector<std::string>& paths, const std::string& patchPath, const CPatchDiff& diff,
                 const Unpaired& unpaired, std::size_t patchBytes)
{
    CJsonWriter json(stdout);
    json.BeginReport("diff", ok);
    json.Key("original");
    json.Path(paths[0]);
    json.Key("translated");
    json.Path(paths[1]);
    json.Key("output");
    json.Path(patchPath);
    json.Key("size");
    // size is null on failure, so a reader can tell a patch that was never written from a small
    // one.
    ok ? json.Number(patchBytes) : json.Null();
    json.Field("sectionCount", diff.SectionCount());
    json.Field("entryCount", diff.EntryCount());
    json.Field("payloadSize", diff.PayloadBytes());
    json.Key("archives");
    json.BeginArray();
    for (const CPatchDiff::ArchiveReport& archive : diff.Archives()) {
        json.BeginObject();
        json.Key("name");
        json.Path(archive.name); // a file name as the folder holds it
        json.Field("entryCount", archive.entryCount);
        json.Field("changedCount", archive.changedCount);
        json.Field("identical", archive.identical);
        json.EndObject();
    }
    json.EndArray();
    // Both lists are written alike: each pair holds the key and a pointer to its list.
    for (const auto& [key, names] :
         {std::pair("onlyOriginal", &unpaired.onlyOriginal), std::pair("onlyTranslated", &unpaired.onlyTranslated)}) {
        json.Key(key);
        json.BeginArray();
        for (const std::string& name : *names)
            json.Path(name);
        json.EndArray();
    }
    json.Key("problems");
    json.BeginArray();
    for (const std::string& problem : diff.Problems())
        json.String(problem);
    json.EndArray();
    json.EndObject();
}

// A changed entry must stay what the game reads it as: a picture packed blind
// (its stored bytes taken for content) would otherwise go into the patch.
void CheckKinds(const ArchivePair& pair, CPatchDiff& diff)
{
    CArchiveReader original, translated;
    std::string error;
    // Entries are matched by index, so the check needs equal counts and the same variant; a
    // read-only original is skipped too.
    if (!original.Open(pair.originalPath, error) || !translated.Open(pair.translatedPath, error) ||
        original.Variant() != translated.Variant() || original.IsReadOnly() ||
        original.Entries().size() != translated.Entries().size())
        return; // the diff itself reports what is wrong there
    const bool sprites = IsSpritesArchive(original);
    for (std::size_t i = 0; i < original.Entries().size(); ++i) {
        const LodEntry& before = original.Entries()[i];
        const LodEntry& after = translated.Entries()[i];
        const std::string name = original.NameOf(before);
        std::string a, b;
        // An entry is checked only when its name is unchanged and both sides' stored bytes read
        // and differ.
        if (name != translated.NameOf(after) || !ReadStored(original, before, a) ||
            !ReadStored(translated, after, b) || a == b)
            continue;
        // The kind comes from each side's own bytes: a picture in ORIGINAL whose translated bytes
        // no longer read as a picture gives the second problem below.
        const EntryKind kind = KindOf(name, a, original.Variant(), sprites);
        const EntryKind now = KindOf(name, b, translated.Variant(), sprites);
        // A sprite that still reads as a sprite is refused all the same; one that no longer reads
        // as a sprite falls to the next case.
        if (kind == EntryKind::Sprite && now == kind)
            diff.AddProblem(pair.name + ": entry " + std::to_string(i + 1) + " \"" + name +
                            "\" is a sprite: a patch cannot carry an edited sprite (its sizes lie in its name copy, "
                            "its line table in header words 2 to 5 and 7)");
        else if (kind != EntryKind::Stored && now != kind)
            diff.AddProblem(pair.name + ": entry " + std::to_string(i + 1) + " \"" + name + "\" is a " +
                            KindName(kind) + " in ORIGINAL, but in TRANSLATED no " + KindName(kind) +
                            " the game can read; pack it from " + WhatPackTakes(kind, name));
    }
}

// Compares and writes the patch; the exit status.
int Diff(const std::vector<std::string>& paths, const std::string& output, Unpaired& unpaired, CPatchDiff& diff,
         std::size_t& patchBytes)
{
    // Checked first, so a missing output folder fails before any archive is read.
    if (!OutputFolderExists(output))
        return kExitFailed;
    std::vector<ArchivePair> pairs;
    if (const std::optional<int> status = FindPairs(paths[0], paths[1], pairs, unpaired, diff))
        return *status;
    // A usage error, so Run writes no report.
    if (IsOneOf(output, pairs))
        return UsageError("PATCH must not be one of the archives", kUsage);
    // Every pair is compared before anything is reported, so all problems are listed at once.
    for (const ArchivePair& pair : pairs) {
        diff.CompareArchives(pair.name, pair.originalPath, pair.translatedPath);
        CheckKinds(pair, diff);
    }
    // Problems are checked before the empty case, so folders whose only shared names are
    // duplicates report those duplicates.
    if (!diff.Problems().empty()) {
        ReportProblems(diff, pairs);
        return kExitFailed;
    }
    if (pairs.empty()) {
        ReportFailure("no *.lod archive is in both folders; nothing was written");
        return kExitFailed;
    }

    // The patch is built only now, once every pair has compared without a problem.
    const std::string patch = diff.BuildPatch();
    if (std::string why; !WritePatchFile(output, patch, why)) {
        ReportFailure("cannot write \"" + TerminalText(output, {output}) + "\": " + why + "; nothing was written",
                      output, why);
        return kExitFailed;
    }
    // Set only after a successful write; otherwise it stays 0 and the JSON report shows null.
    patchBytes = patch.size();
    // The patch is written all the same: PATCH then always matches the folders,
    // never an older patch left there.
    if (diff.SectionCount() == 0)
        std::fputs("lodpatch: warning: nothing differs between ORIGINAL and TRANSLATED; the patch changes nothing\n",
                   stderr);
    return kExitOk;
}

int Run(const std::vector<std::string>& args)
{
    // -o and --output are one option under two names.
    const CCommandLine line(args, {"-o", "--output"}, {"--json", kQuietFlag, kQuietLongFlag});
    if (!line.Error().empty())
        return UsageError(line.Error(), kUsage);
    if (line.Positionals().size() != 2)
        return UsageError("diff compares two things: ORIGINAL and TRANSLATED", kUsage);
    // -o wins when both are given, whatever their order; an empty value, as in "--output=", counts
    // as missing.
    const std::optional<std::string> output = line.Value("-o") ? line.Value("-o") : line.Value("--output");
    if (!output || output->empty())
        return UsageError("-o PATCH is missing", kUsage);

    Unpaired unpaired;
    CPatchDiff diff;
    std::size_t patchBytes = 0;
    const int status = Diff(line.Positionals(), *output, unpaired, diff, patchBytes);
    // A usage error has already printed the synopsis, so no report or summary follows.
    if (status == kExitUsage)
        return status;
    // JSON is written on failure too, with ok false, and -q does not silence it; the summary is
    // printed only on success without -q.
    if (line.Has("--json"))
        WriteReport(status == kExitOk, line.Positionals(), *output, diff, unpaired, patchBytes);
    else if (status == kExitOk && !IsQuiet(line))
        PrintSummary(diff, unpaired, *output, patchBytes);
    return status;
}

} // namespace

const Command kDiffCommand = {"diff", "build a patch from original and translated archives", kUsage, Run};
