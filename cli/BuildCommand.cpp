/*
 * Implements the build command. It pairs each folder of EDITED with the archive of the same name
 * in ORIGINAL, feeds every pair to a CPatchBuilder, and writes the patch to PATCH.partial before
 * renaming it over PATCH. Run parses the arguments. Build checks the folders, pairs them and
 * drives the builder. Then PrintSummary or WriteReport reports from the builder's counters.
 * Failures go through ReportFailure. When the builder has recorded any problem, the partial file
 * is removed and nothing is written.
 */
#include "ArchiveReader.h"
#include "AsciiCase.h"
#include "Command.h"
#include "CommandFailure.h"
#include "CommandLine.h"
#include "ConsoleSystem.h"
#include "GamePaths.h"
#include "JsonWriter.h"
#include "PatchBuilder.h"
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

constexpr char kUsage[] =
    "Usage: lodpatch build ORIGINAL EDITED -o PATCH [--from-utf8] [--json] [-q]\n"
    "\n"
    "Builds the patch from the game's original data folder and the folder that\n"
    "'lodpatch extract ORIGINAL -o EDITED' wrote, its files edited in place: one\n"
    "folder per archive, named as the archive less .lod. Each file is compared\n"
    "with its entry; only an entry whose file now holds something else goes into\n"
    "PATCH, re-encoded as 'lodpatch pack' would, so unedited and removed files\n"
    "cost nothing. A file that is no longer of its entry's kind (a picture for a\n"
    "text, a damaged BMP), that names no entry, or whose edit a patch cannot\n"
    "carry (a sprite) is refused with its name, and then nothing is written.\n"
    "ORIGINAL must hold the archives as the game has them, before any patch.\n"
    "\n"
    "  ORIGINAL  the game's Data folder (or a copy of it)\n"
    "  EDITED    the folder extract wrote, such as edited/ with edited/icons/\n"
    "  -o, --output PATCH\n"
    "            the patch file to write, in a folder that exists\n"
    "  --from-utf8\n"
    "            convert edited texts from UTF-8 to Windows-1250, which the game reads\n"
    "  --json    report as one JSON object on stdout (errors stay on stderr)\n"
    "  -q, --quiet\n"
    "            only errors and warnings: no summary\n";

struct ArchiveFolder {
    std::string archiveName; // the archive's file name in ORIGINAL
    std::string archivePath;
    // The EDITED folder's path, whose files are compared with the archive's entries.
    std::string folder;
};

std::string InFolder(const std::string& folder, const std::string& name)
{
    // A separator is added only when the folder lacks one. "edited" and "icons" give "edited" +
    // separator + "icons", while "edited/" gives "edited/icons".
    const bool endsInSeparator = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
    return folder + (endsInSeparator ? "" : std::string(1, kPathSeparator)) + name;
}

// The folder's entries by their names folded to lower case: archives (*.lod
// files) of ORIGINAL, or folders of EDITED.
bool ListFolder(const std::string& folder, bool archives, std::map<std::string, std::string>& named,
                std::vector<std::string>& others)
{
    std::error_code error;
    // An error while listing ends the loop and is reported after it, so a partial listing is never
    // used.
    for (fs::directory_iterator item(PathOf(folder), error), end; !error && item != end; item.increment(error)) {
        std::error_code typeError;
        const std::string name = NarrowPath(item->path().filename());
        const bool wanted =
            archives ? item->is_regular_file(typeError) && IsLodName(name) : item->is_directory(typeError);
        if (!wanted)
            others.push_back(name);
        else if (!named.emplace(FoldedAscii(archives ? FolderOfArchive(name) : name), name).second)
            others.push_back(name);
    }
    if (error)
        ReportFailure("cannot list \"" + TerminalText(folder, {folder}) + "\": " + error.message(), folder,
                      error.message());
    return !error;
}

// Each folder of EDITED with its archive; false, reported, when a folder has
// no archive of its name (a typo would otherwise drop its edits).
bool PairFolders(const std::string& original, const std::string& edited, std::vector<ArchiveFolder>& pairs)
{
    std::map<std::string, std::string> archives, folders;
    std::vector<std::string> notArchives, notFolders;
    // Archives are keyed by their name less .lod, folded, so "ICONS.LOD" pairs with a folder named
    // "icons".
    if (!ListFolder(original, true, archives, notArchives) || !ListFolder(edited, false, folders, notFolders))
        return false;
    bool ok = true;
    // Each folder without an archive is reported, not just the first, before false is returned.
    for (const auto& [folded, folder] : folders) {
        const auto found = archives.find(folded);
        if (found == archives.end()) {
            const std::string shown = TerminalText(InFolder(edited, folder), {edited});
            ReportFailure("\"" + shown + "\" is no archive's folder: \"" + TerminalText(original, {original}) +
                              "\" holds no " + TerminalText(folder, {folder}) +
                              ".lod; give the data folder the files were extracted from",
                          InFolder(edited, folder));
            ok = false;
            continue;
        }
        pairs.push_back({found->second, InFolder(original, found->second), InFolder(edited, folder)});
    }
    // Files and folders whose names collide only in case are skipped with a warning, not refused.
    for (const std::string& name : notFolders)
        std::fprintf(stderr, "lodpatch: warning: \"%s\" is no archive's folder; skipped\n",
                     TerminalText(InFolder(edited, name), {edited}).c_str());
    // An EDITED that holds no archive folder at all is refused, since the patch could change
    // nothing.
    if (ok && pairs.empty())
        ReportFailure("\"" + TerminalText(edited, {edited}) + "\" holds no folder of an archive of \"" +
                          TerminalText(original, {original}) + "\"; give the folder 'lodpatch extract " +
                          TerminalText(original, {original}) + " -o EDITED' wrote",
                      edited);
    return ok && !pairs.empty();
}

bool CheckArguments(const std::string& original, const std::string& edited, const std::string& output)
{
    std::error_code error;
    for (const std::string& folder : {original, edited})
        if (!fs::is_directory(PathOf(folder), error)) {
            ReportFailure("\"" + TerminalText(folder, {folder}) + "\" is no folder; build takes the game's data " +
                              "folder and the folder 'lodpatch extract' wrote (for one archive, use 'lodpatch pack')",
                          folder);
            return false;
        }
    // Checks only that the output's folder exists; PATCH itself may or may not exist.
    return OutputFolderExists(output);
}

void PrintSummary(const CPatchBuilder& builder, const std::string& output)
{
    for (const CPatchBuilder::ArchiveReport& archive : builder.Archives()) {
        const std::string name = TerminalText(archive.name, {archive.name});
        // An archive with no changed file gets no section in the patch.
        if (archive.changedCount == 0)
            std::printf("%s: %zu %s, none edited, no section\n", name.c_str(), archive.fileCount,
                        archive.fileCount == 1 ? "file" : "files");
        else
            std::printf("%s: %zu of %zu entries to replace\n", name.c_str(), archive.changedCount,
                        archive.entryCount);
    }
    std::printf("Wrote %s (%llu bytes): %zu section(s), %zu entries, %llu payload bytes.\n",
                TerminalText(output, {output}).c_str(), static_cast<unsigned long long>(builder.PatchBytes()),
                builder.SectionCount(), builder.EntryCount(),
                static_cast<unsigned long long>(builder.PayloadBytes()));
}

void WriteReport(bool ok, const std::vector<std::string>& paths, const std::string& output,
                 const CPatchBuilder& builder)
{
    CJsonWriter json(stdout);
    json.BeginReport("build", ok);
    json.Key("original");
    json.Path(paths[0]);
    json.Key("edited");
    json.Path(paths[1]);
    json.Key("output");
    json.Path(output);
    json.Key("size");
    // Null when the build failed, since no patch exists. The counters below still report what the
    // builder had reached.
    ok ? json.Number(builder.PatchBytes()) : json.Null();
    json.Field("sectionCount", builder.SectionCount());
    json.Field("entryCount", builder.EntryCount());
    json.Field("payloadSize", builder.PayloadBytes());
    json.Key("archives");
    json.BeginArray();
    for (const CPatchBuilder::ArchiveReport& archive : builder.Archives()) {
        json.BeginObject();
        json.Key("name");
        json.Path(archive.name);
        json.Field("entryCount", archive.entryCount);
        json.Field("fileCount", archive.fileCount);
        json.Field("changedCount", archive.changedCount);
        json.EndObject();
    }
    json.EndArray();
    json.Key("problems");
    json.BeginArray();
    for (const std::string& problem : builder.Problems())
        json.Utf8(problem);
    json.EndArray();
    json.EndObject();
}

// Written aside as it is built, pushed to the disk and renamed over PATCH
// when nothing was refused: PATCH is never half-written, and a link planted at
// either name is replaced, never written through.
bool Build(const std::vector<std::string>& paths, const std::string& output, CPatchBuilder& builder)
{
    std::vector<ArchiveFolder> pairs;
    if (!CheckArguments(paths[0], paths[1], output) || !PairFolders(paths[0], paths[1], pairs))
        return false;
    // The aside file sits next to PATCH, so the final rename stays within one folder.
    const std::string aside = output + ".partial";
    if (!builder.Create(aside)) {
        ReportFailure("cannot write \"" + TerminalText(aside, {aside}) + "\": " + builder.WriteError(), aside,
                      builder.WriteError());
        return false;
    }
    // Every pair is added even after a problem, so all refusals are gathered in one run.
    for (const ArchiveFolder& pair : pairs)
        builder.AddArchive(pair.archiveName, pair.archivePath, pair.folder);
    CConsoleSystem system;
    // Finish runs only when no problem was recorded, and the rename runs only after Finish
    // succeeds.
    if (builder.Problems().empty() && builder.Finish() && system.MoveOver(aside, output))
        return true;
    builder.Abandon();
    CFileStream::Remove(aside);
    // With no problems, the failure came from writing or renaming. The builder's error is
    // preferred, and otherwise the system's.
    if (builder.Problems().empty()) {
        const std::string why = builder.WriteError().empty() ? system.LastErrorText() : builder.WriteError();
        ReportFailure("cannot write \"" + TerminalText(output, {output}) + "\": " + why + "; nothing was written",
                      output, why);
        return false;
    }
    for (const std::string& problem : builder.Problems())
        ReportFailure(problem);
    ReportFailure("nothing written");
    return false;
}

int Run(const std::vector<std::string>& args)
{
    const CCommandLine line(args, {"-o", "--output"}, {"--from-utf8", "--json", kQuietFlag, kQuietLongFlag});
    if (!line.Error().empty())
        return UsageError(line.Error(), kUsage);
    if (line.Positionals().size() != 2)
        return UsageError("build takes two folders: ORIGINAL and EDITED", kUsage);
    // -o takes precedence when both spellings are given.
    const std::optional<std::string> output = line.Value("-o") ? line.Value("-o") : line.Value("--output");
    if (!output || output->empty())
        return UsageError("-o PATCH is missing", kUsage);

    PackChoice choice;
    choice.fromUtf8 = line.Has("--from-utf8");
    CPatchBuilder builder(choice);
    const bool ok = Build(line.Positionals(), *output, builder);
    // An empty patch is still written, with a warning that it changes nothing.
    if (ok && builder.EntryCount() == 0)
        std::fputs("lodpatch: warning: no file differs from its entry; the patch changes nothing\n", stderr);
    // --json reports failures as well, while the summary is printed only on success and without
    // -q.
    if (line.Has("--json"))
        WriteReport(ok, line.Positionals(), *output, builder);
    else if (ok && !IsQuiet(line))
        PrintSummary(builder, *output);
    return ok ? kExitOk : kExitFailed;
}

} // namespace

const Command kBuildCommand = {"build", "build the patch from the original data and the edited files", kUsage, Run};
