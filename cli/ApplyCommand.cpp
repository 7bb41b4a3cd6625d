#include "Backup.h"
#include "Command.h"
#include "CommandLine.h"
#include "ConsoleSystem.h"
#include "Cp1250.h"
#include "GameLocation.h"
#include "GamePaths.h"
#include "Interruption.h"
#include "JsonWriter.h"
#include "PatchStep.h"
#include "TerminalSink.h"
#include "TerminalText.h"
#include "Texts.h"

#include <cstdio>
#include <set>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

constexpr char kUsage[] =
    "Usage: lodpatch apply [--game-dir DIR | --wine-prefix DIR] [--patch FILE]\n"
    "                      [--backup DIR] [--dry-run [--json]] [-q]\n"
    "\n"
    "Applies the translation patch to the LOD archives in the game's data folder.\n"
    "\n"
    "  --game-dir DIR     the game's folder, the one that holds \"data\"\n"
    "  --wine-prefix DIR  find the game in this Wine prefix's registry, as the\n"
    "                     installer would (default: $WINEPREFIX, else ~/.wine)\n"
    "  --patch FILE       the patch; by default RO7ZO.PTC in the current folder,\n"
    "                     else beside the game's folder\n"
    "  --backup DIR       first copy every archive the patch changes into DIR\n"
    "                     ('lodpatch restore DIR' puts them back)\n"
    "  --dry-run          check the patch, every archive and every name; write nothing\n"
    "  --json             with --dry-run: the report as JSON\n"
    "  -q, --quiet        only errors and warnings: no progress, no status\n"
    "                     lines, no report but the JSON one\n";

struct ApplyJob {
    std::string gameDir;
    std::string patchPath;
};

void WriteReport(const ApplyJob& job, const CPatchStep& step, bool ok, const CTerminalSink& sink)
{
    CJsonWriter json(stdout, sink.Given());
    json.BeginObject();
    json.Key("patch");
    json.Path(job.patchPath);
    json.Key("gameDir");
    json.Path(job.gameDir);
    json.Field("ok", ok);
    json.Key("error");
    ok ? json.Null() : json.String(sink.LastMessage());
    json.Key("sections");
    json.BeginArray();
    for (const CPatchStep::SectionReport& section : step.Sections()) {
        json.BeginObject();
        json.Field("archive", section.archiveName);
        json.Key("path");
        json.Path(section.archivePath);
        json.Field("entries", section.entryCount);
        json.Field("replaced", section.replacedCount);
        json.Field("ok", section.applied);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

// The step has removed its temporary file and put back what it replaced.
int Interrupted()
{
    std::fputs("lodpatch: interrupted; every archive is as it was\n", stderr);
    return CInterruption::ExitStatus();
}

int DryRun(const ApplyJob& job, CTerminalSink& sink, bool asJson, bool quiet)
{
    CConsoleSystem system;
    CPatchStep step(sink, system, job.gameDir, job.patchPath);
    step.SetDryRun(true);
    sink.SetQuiet(true); // "Upravuje se soubor" would say it changes what it only checks
    const bool ok = step.ApplyPatch(1);
    if (!ok && CInterruption::Requested())
        return Interrupted();
    if (asJson) {
        WriteReport(job, step, ok, sink);
    } else if (!quiet) {
        for (const CPatchStep::SectionReport& section : step.Sections())
            if (section.applied)
                std::printf("%s: %zu of %zu entries to replace\n", TerminalText(section.archivePath, sink.Given()).c_str(),
                            section.replacedCount, section.entryCount);
        std::puts(ok ? "Dry run: the patch applies; nothing was written." : "Dry run: nothing was written.");
    }
    return ok ? kExitOk : kExitFailed;
}

// Checks everything first, so that the backup holds exactly what will change.
int BackUp(const ApplyJob& job, CTerminalSink& sink, const std::string& backupDir, bool quiet)
{
    CConsoleSystem system;
    CPatchStep check(sink, system, job.gameDir, job.patchPath);
    check.SetDryRun(true);
    sink.SetQuiet(true);
    const bool ok = check.ApplyPatch(1);
    sink.SetQuiet(quiet);
    if (!ok)
        return kExitFailed;

    std::vector<std::string> archives;
    std::set<std::string> seen;
    for (const CPatchStep::SectionReport& section : check.Sections())
        if (seen.insert(section.archivePath).second)
            archives.push_back(section.archivePath);
    const std::string dataFolder = system.FindPath(NativePath(DataFolderOf(job.gameDir)), job.gameDir.size());
    std::string error;
    if (!BackUpArchives(system, archives, dataFolder, backupDir, error)) {
        std::vector<std::string> given = sink.Given();
        given.push_back(backupDir);
        std::fprintf(stderr, "lodpatch: backup failed, nothing changed: %s\n", TerminalText(error, given).c_str());
        return kExitFailed;
    }
    if (!quiet)
        std::printf("Backed up %zu archive(s) to %s\n", archives.size(), backupDir.c_str());
    return kExitOk;
}

int Run(const std::vector<std::string>& args)
{
    const CCommandLine line(args, {kGameDirOption, kWinePrefixOption, "--patch", "--backup"},
                            {"--dry-run", "--json", kQuietFlag, kQuietLongFlag});
    if (!line.Error().empty())
        return UsageError(line.Error(), kUsage);
    if (!line.Positionals().empty())
        return UsageError("unexpected argument \"" + line.Positionals()[0] + "\"", kUsage);
    if (line.Has("--json") && !line.Has("--dry-run"))
        return UsageError("--json goes with --dry-run", kUsage);
    if (const std::string problem = GameDirProblem(line); !problem.empty())
        return UsageError(problem, kUsage);
    if (line.Value("--backup") && line.Value("--backup")->empty())
        return UsageError("--backup needs a folder", kUsage);
    const bool quiet = IsQuiet(line);

    const CInterruption interruption;
    CTerminalSink sink(stdout, stderr, isatty(fileno(stderr)) != 0);
    sink.SetSilent(line.Has("--json"));
    sink.SetQuiet(quiet);
    ApplyJob job;
    // The game is found first: a download store's folder is checked against
    // the patch given or in the current folder; the patch may then lie beside it.
    const std::optional<std::string> gameDir =
        LocateGameDir(line, sink, line.Value("--patch").value_or(texts::kPatchFileName));
    if (!gameDir)
        return kExitFailed;
    job.gameDir = *gameDir;
    const std::optional<std::string> patch = line.Value("--patch");
    job.patchPath = patch ? *patch : LocatePatch(job.gameDir);
    if (!patch && !line.Has("--json") && !quiet)
        std::printf("Patch: %s\n", PathToUtf8(job.patchPath).c_str()); // which one was found
    sink.KeepAsGiven(job.gameDir);
    sink.KeepAsGiven(job.patchPath);

    if (line.Has("--dry-run"))
        return DryRun(job, sink, line.Has("--json"), quiet);
    if (const std::optional<std::string> backupDir = line.Value("--backup"))
        if (BackUp(job, sink, *backupDir, quiet) != kExitOk)
            return CInterruption::Requested() ? Interrupted() : kExitFailed;
    CConsoleSystem system;
    if (CPatchStep(sink, system, job.gameDir, job.patchPath).ApplyPatch(1))
        return kExitOk;
    return CInterruption::Requested() ? Interrupted() : kExitFailed;
}

} // namespace

const Command kApplyCommand = {"apply", "apply the translation patch to a game", kUsage, Run};
