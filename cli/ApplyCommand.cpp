#include "AsciiCase.h"
#include "Backup.h"
#include "Command.h"
#include "CommandFailure.h"
#include "CommandLine.h"
#include "ConsoleOutput.h"
#include "ConsoleSystem.h"
#include "Cp1250.h"
#include "GameLocation.h"
#include "GamePaths.h"
#include "Interruption.h"
#include "Originals.h"
#include "JsonWriter.h"
#include "PatchStep.h"
#include "TerminalSink.h"
#include "PathText.h"
#include "TerminalText.h"
#include "Texts.h"

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] =
    "Usage: lodpatch apply [--game-dir DIR | --wine-prefix DIR] [--patch FILE]\n"
    "                      [--backup DIR] [--dry-run] [--json] [-q]\n"
    "\n"
    "Applies the translation patch to the LOD archives in the game's data folder.\n"
    "Like the installer, it keeps the originals of the archives it replaces in\n"
    "GAME/NaVU/original (hard links, which take no room, where the file system has\n"
    "them, else copies), and never replaces one kept by an earlier installation:\n"
    "'lodpatch restore GAME/NaVU/original' puts them back.\n"
    "\n"
    "  --game-dir DIR     the game's folder, the one that holds \"data\"\n"
    "  --wine-prefix DIR  find the game in this Wine prefix's registry, as the\n"
    "                     installer would (default: $WINEPREFIX, else ~/.wine)\n"
    "  --patch FILE       the patch; by default RO7ZO.PTC in the current folder,\n"
    "                     else beside the game's folder\n"
    "  --backup DIR       first copy every archive the patch changes into DIR\n"
    "                     ('lodpatch restore DIR' puts them back)\n"
    "  --dry-run          check the patch, every archive and every name; write nothing\n"
    "  --json             report as one JSON object on stdout (errors stay on stderr)\n"
    "  -q, --quiet        only errors and warnings: no progress, no status\n"
    "                     lines, no report but the JSON one\n";

struct ApplyJob {
    std::string gameDir;   // empty until found
    std::string patchPath; // empty until chosen
    std::optional<std::string> backupDir;
    bool dryRun = false;
    bool json = false;
    bool quiet = false; // --json or -q: no status lines, no bar, no report but the JSON one
};

void WritePathOrNull(CJsonWriter& json, const std::string& key, const std::string& path)
{
    json.Key(key);
    path.empty() ? json.Null() : json.Path(path);
}

// The sections are those the run reached, the failed one last.
void WriteReport(const ApplyJob& job, const CPatchStep* step, bool ok, const CTerminalSink& sink)
{
    CJsonWriter json(stdout, sink.Given());
    json.BeginReport("apply", ok);
    json.Field("dryRun", job.dryRun);
    WritePathOrNull(json, "patch", job.patchPath);
    WritePathOrNull(json, "gameDir", job.gameDir);
    WritePathOrNull(json, "backupDir", job.backupDir.value_or(""));
    json.Key("sections");
    json.BeginArray();
    for (const CPatchStep::SectionReport& section :
         step ? step->Sections() : std::vector<CPatchStep::SectionReport>{}) {
        json.BeginObject();
        json.Field("name", section.archiveName);
        json.Key("path");
        json.Path(section.archivePath);
        json.Field("entryCount", section.entryCount);
        json.Field("replacedCount", section.replacedCount);
        json.Field("ok", section.applied);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

// The engine showed its failure through the sink; the report takes that line,
// and the file and reason the engine gave with it, else the archive of the
// section the step stopped at.
void KeepSinkFailure(const CPatchStep* step, const CTerminalSink& sink)
{
    if (sink.LastMessage().empty())
        return;
    const std::string message = MessageToUtf8(sink.LastMessage(), sink.Given());
    const FailureDetail& detail = sink.LastFailure();
    if (!detail.path.empty()) {
        KeepFailure({message, detail.path, detail.reason});
        return;
    }
    const bool sectionFailed = step && !step->Sections().empty() && !step->Sections().back().applied;
    KeepFailure({message, sectionFailed ? step->Sections().back().archivePath : "", {}});
}

// Every end of a run goes through here: with --json, the report is the only
// thing on stdout.
int Finish(const ApplyJob& job, const CPatchStep* step, int status, const CTerminalSink& sink)
{
    if (status != kExitOk)
        KeepSinkFailure(step, sink);
    if (job.json)
        WriteReport(job, step, status == kExitOk, sink);
    return status;
}

// The step has removed its temporary file and put back what it replaced.
int Interrupted()
{
    ReportFailure("interrupted; every archive is as it was");
    return CInterruption::ExitStatus();
}

int DryRun(const ApplyJob& job, CTerminalSink& sink)
{
    CConsoleSystem system;
    CPatchStep step(sink, system, job.gameDir, job.patchPath);
    step.SetDryRun(true);
    sink.SetQuiet(true); // "Upravuje se soubor" would say it changes what it only checks
    const bool ok = step.ApplyPatch(1);
    if (!ok && CInterruption::Requested())
        return Finish(job, &step, Interrupted(), sink);
    if (!job.quiet) {
        for (const CPatchStep::SectionReport& section : step.Sections())
            if (section.applied)
                std::printf("%s: %zu of %zu entries to replace\n",
                            TerminalText(section.archivePath, sink.Given()).c_str(), section.replacedCount,
                            section.entryCount);
        std::puts(ok ? "Dry run: the patch applies; nothing was written." : "Dry run: nothing was written.");
    }
    return Finish(job, &step, ok ? kExitOk : kExitFailed, sink);
}

// The data folder as spelt on the disk.
std::string DataFolder(ISystem& system, const ApplyJob& job)
{
    return system.FindPath(NativePath(DataFolderOf(job.gameDir)), job.gameDir.size());
}

bool SameName(const std::string& a, const std::string& b)
{
#ifdef _WIN32
    return EqualsAsciiNoCase(a, b);
#else
    return a == b;
#endif
}

// A backup inside the data folder would be among the files it guards, and
// the data folder itself would back each archive up onto itself.
bool IsInside(const std::string& folder, const std::string& outer)
{
    std::error_code failure;
    const fs::path inner = fs::weakly_canonical(PathOf(folder), failure);
    const fs::path around = fs::weakly_canonical(PathOf(outer), failure);
    auto a = around.begin();
    auto i = inner.begin();
    for (; a != around.end() && i != inner.end(); ++a, ++i)
        if (!a->empty() && !SameName(a->string(), i->string()))
            return false;
    return a == around.end() || (a->empty() && std::next(a) == around.end());
}

// Under the run's lock, after the check: every archive the patch changes.
bool BackUp(const ApplyJob& job, const CPatchStep& step, ISystem& system, const CTerminalSink& sink)
{
    std::vector<std::string> archives;
    std::set<std::string> seen;
    for (const CPatchStep::SectionReport& section : step.Sections())
        if (seen.insert(section.archivePath).second)
            archives.push_back(section.archivePath);
    std::string error;
    if (!BackUpArchives(system, archives, DataFolder(system, job), *job.backupDir, error)) {
        std::vector<std::string> given = sink.Given();
        given.push_back(*job.backupDir);
        ReportFailure("backup failed, nothing changed: " + TerminalText(error, given), *job.backupDir);
        return false;
    }
    if (!job.quiet)
        std::printf("Backed up %zu archive(s) to %s\n", archives.size(), job.backupDir->c_str());
    return true;
}

int Run(const std::vector<std::string>& args)
{
    const CCommandLine line(args, {kGameDirOption, kWinePrefixOption, "--patch", "--backup"},
                            {"--dry-run", "--json", kQuietFlag, kQuietLongFlag});
    if (!line.Error().empty())
        return UsageError(line.Error(), kUsage);
    if (!line.Positionals().empty())
        return UsageError("unexpected argument \"" + line.Positionals()[0] + "\"", kUsage);
    if (const std::string problem = GameDirProblem(line); !problem.empty())
        return UsageError(problem, kUsage);
    if (line.Value("--backup") && line.Value("--backup")->empty())
        return UsageError("--backup needs a folder", kUsage);

    const CInterruption interruption;
    ApplyJob job;
    job.dryRun = line.Has("--dry-run");
    job.json = line.Has("--json");
    job.quiet = job.json || IsQuiet(line);
    job.backupDir = line.Value("--backup");
    // With --json stdout holds the report alone: the sink's lines go to
    // stderr, and neither status lines nor the bar are shown.
    CTerminalSink sink(job.json ? stderr : stdout, stderr, CConsoleOutput::IsTerminal(stderr));
    sink.SetQuiet(job.quiet);
    // The game is found first: a download store's folder is checked against
    // the patch given or in the current folder; the patch may then lie beside it.
    const std::optional<std::string> gameDir =
        LocateGameDir(line, sink, line.Value("--patch").value_or(texts::kPatchFileName));
    if (!gameDir)
        return Finish(job, nullptr, kExitFailed, sink);
    job.gameDir = *gameDir;
    const std::optional<std::string> patch = line.Value("--patch");
    const std::optional<std::string> found = patch ? patch : LocatePatch(job.gameDir);
    if (!found)
        return Finish(job, nullptr, kExitFailed, sink);
    job.patchPath = *found;
    if (!patch && !job.quiet)
        std::printf("Patch: %s\n", PathToUtf8(job.patchPath).c_str()); // which one was found
    sink.KeepAsGiven(job.gameDir);
    sink.KeepAsGiven(job.patchPath);

    if (job.dryRun)
        return DryRun(job, sink);
    CConsoleSystem system;
    if (job.backupDir && IsInside(*job.backupDir, DataFolder(system, job))) {
        ReportFailure("the backup folder \"" + TerminalText(*job.backupDir, sink.Given()) +
                          "\" lies inside the data folder; give a folder outside it; nothing changed",
                      *job.backupDir);
        return Finish(job, nullptr, kExitFailed, sink);
    }
    CPatchStep step(sink, system, job.gameDir, job.patchPath);
    bool backupFailed = false;
    if (job.backupDir)
        step.SetBeforeWrite([&] {
            backupFailed = !BackUp(job, step, system, sink);
            return !backupFailed;
        });
    if (step.ApplyPatch(1)) {
        if (CInterruption::Requested()) // too late to put anything back: the run says so
            std::fputs("lodpatch: finished before it could stop; every archive is translated\n", stderr);
        if (!step.OriginalsKept())
            std::fprintf(stderr,
                         "lodpatch: warning: the originals could not all be kept in %s; 'lodpatch restore' "
                         "cannot take this installation back\n",
                         TerminalText(COriginals::FolderOf(job.gameDir), sink.Given()).c_str());
        if (!job.quiet && !job.json) // the closing line after the last bar
            std::printf("Done: %zu archive(s) patched.\n", step.Sections().size());
        return Finish(job, &step, kExitOk, sink);
    }
    const int status = CInterruption::Requested() ? Interrupted() : kExitFailed;
    return Finish(job, backupFailed ? nullptr : &step, status, sink);
}

} // namespace

const Command kApplyCommand = {"apply", "apply the translation patch to a game", kUsage, Run};
