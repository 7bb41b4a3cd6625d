// The project's performance goals, side by side in one run:
// - lodpatch rewrites an archive of about 470 MiB within 1.1x the time of a
//   durable copy of the same archive, in under 64 MiB of memory, whatever the
//   shape of the patch: MMVI or MMVIII, replacements together, spread or in
//   clusters, smaller, equal or larger than what they replace, one huge entry
//   kept or replaced;
// - four times the names cost four times as much, not sixteen.
#include "BenchGame.h"
#include "ChildProcess.h"
#include "DurableCopy.h"
#include "GoalReporter.h"
#include "LodFormat.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <sys/vfs.h>
#include <vector>

namespace {

constexpr std::uint32_t kFewNames = 15000;
constexpr std::uint32_t kManyNames = 60000;
// Single runs, the median of these counts: the disk is the noisy part.
constexpr int kRepetitions = 9;

constexpr char kFewNamesRow[] = "apply_names/15000";
constexpr char kManyNamesRow[] = "apply_names/60000";

// The large game with one thing or another changed.
GameShape LargeShape(LodVariant variant, Placement placement, SizeChange change, bool hugeReplaced)
{
    GameShape shape = LargeGameShape();
    shape.variant = variant;
    shape.placement = placement;
    shape.sizeChange = change;
    shape.hugeReplaced = hugeReplaced;
    return shape;
}

// One change from the first shape at a time, and three shapes that change
// several things at once.
std::vector<GameShape> Matrix()
{
    constexpr LodVariant VI = LodVariant::MMVI;
    constexpr LodVariant VIII = LodVariant::MMVIII;
    return {
        LargeShape(VIII, Placement::Spread, SizeChange::Equal, false),
        LargeShape(VI, Placement::Spread, SizeChange::Equal, false),
        LargeShape(VIII, Placement::Contiguous, SizeChange::Equal, false),
        LargeShape(VIII, Placement::Clustered, SizeChange::Equal, false),
        LargeShape(VIII, Placement::Spread, SizeChange::Smaller, false),
        LargeShape(VIII, Placement::Spread, SizeChange::Larger, false),
        LargeShape(VIII, Placement::Spread, SizeChange::Equal, true),
        LargeShape(VI, Placement::Spread, SizeChange::Smaller, true),
        LargeShape(VI, Placement::Clustered, SizeChange::Larger, true),
        LargeShape(VIII, Placement::Contiguous, SizeChange::Smaller, true),
    };
}

// Small entries, every other one replaced: the names are the work.
GameShape NamesShape(std::uint32_t names)
{
    GameShape shape;
    shape.entryCount = names;
    shape.replacedCount = names / 2;
    shape.minPayloadBytes = 64;
    shape.maxPayloadBytes = 64;
    return shape;
}

std::string FixtureParent()
{
    const char* chosen = std::getenv("LODPATCH_BENCH_DIR");
    return chosen != nullptr && *chosen != '\0' ? chosen : BENCH_FIXTURE_ROOT;
}

// fsync costs nothing on a file system in memory: the table must say where it ran.
std::string FileSystemOf(const std::string& path)
{
    struct statfs info {};
    if (::statfs(path.c_str(), &info) != 0)
        return "unknown file system";
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53:
        return "ext2/3/4";
    case 0x58465342:
        return "xfs";
    case 0x9123683E:
        return "btrfs";
    case 0x794C7630:
        return "overlayfs";
    case 0x01021994:
        return "tmpfs: fsync is free, the copy goal means little here";
    default:
        return "file system type " + std::to_string(info.f_type);
    }
}

// A game is made when a row of its group first needs it, and removed when the
// group has run.
CBenchGame* GameFor(std::unique_ptr<CBenchGame>& slot, const GameShape& shape, benchmark::State& state)
{
    if (!slot)
        slot = std::make_unique<CBenchGame>(FixtureParent(), shape);
    if (!slot->Error().empty()) {
        state.SkipWithError(slot->Error().c_str());
        return nullptr;
    }
    return slot.get();
}

void SetArchiveBytes(benchmark::State& state, const GameShape& shape)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * shape.ArchiveBytes()));
}

bool Succeeded(const ChildOutcome& outcome)
{
    return outcome.exited && outcome.exitCode == 0;
}

// The CPU column counts this process only; the children's own time goes here.
void SetChildCpu(benchmark::State& state, double seconds)
{
    state.counters["child_cpu_ms"] = benchmark::Counter(seconds * 1e3, benchmark::Counter::kAvgIterations);
}

// Removing the last result frees its blocks, which is no part of either side's work.
bool ResetCopy(benchmark::State& state, const CBenchGame& game)
{
    state.PauseTiming();
    const bool reset = game.ResetCopy();
    state.ResumeTiming();
    if (!reset)
        state.SkipWithError("cannot remove the last copy");
    return reset;
}

void CopyInProcess(benchmark::State& state, std::unique_ptr<CBenchGame>& slot, const GameShape& shape)
{
    const CBenchGame* game = GameFor(slot, shape, state);
    if (game == nullptr)
        return;
    for (auto _ : state)
        if (!ResetCopy(state, *game) || !DurableCopy(game->ArchivePath(), game->CopyPath())) {
            state.SkipWithError("the copy failed");
            break;
        }
    SetArchiveBytes(state, shape);
}

// sync with a file name syncs that file only; -f would flush the whole file
// system, other people's writes included.
void CopyWithCp(benchmark::State& state, std::unique_ptr<CBenchGame>& slot, const GameShape& shape)
{
    const CBenchGame* game = GameFor(slot, shape, state);
    if (game == nullptr)
        return;
    double childCpu = 0;
    for (auto _ : state) {
        if (!ResetCopy(state, *game))
            break;
        const ChildOutcome copied =
            RunChild({"cp", "--reflink=never", game->ArchivePath(), game->CopyPath()}, game->LogPath());
        const ChildOutcome synced =
            Succeeded(copied) ? RunChild({"sync", game->CopyPath()}, game->LogPath()) : copied;
        if (!Succeeded(synced)) {
            state.SkipWithError(("cp or sync failed; see " + game->LogPath()).c_str());
            break;
        }
        childCpu += copied.cpuSeconds + synced.cpuSeconds;
    }
    SetChildCpu(state, childCpu);
    SetArchiveBytes(state, shape);
}

// The shipped tool as a child process: its own time and its own memory.
void ApplyWithLodpatch(benchmark::State& state, std::unique_ptr<CBenchGame>& slot, const GameShape& shape)
{
    const CBenchGame* game = GameFor(slot, shape, state);
    if (game == nullptr)
        return;
    double peakRssMiB = 0;
    double childCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool reset = game->ResetArchive();
        state.ResumeTiming();
        const ChildOutcome applied =
            reset ? RunChild({LODPATCH_EXE, "apply", "--game-dir", game->GameDir(), "--patch", game->PatchPath()},
                             game->LogPath())
                  : ChildOutcome{};
        if (!Succeeded(applied)) {
            state.SkipWithError(("lodpatch failed; see " + game->LogPath()).c_str());
            break;
        }
        peakRssMiB = std::max(peakRssMiB, applied.peakRssMiB);
        childCpu += applied.cpuSeconds;
    }
    state.counters["peak_rss_MiB"] = peakRssMiB;
    SetChildCpu(state, childCpu);
    SetArchiveBytes(state, shape);
}

void ApplyNames(benchmark::State& state, std::unique_ptr<CBenchGame>& slot, std::uint32_t names)
{
    const CBenchGame* game = GameFor(slot, NamesShape(names), state);
    if (game == nullptr)
        return;
    for (auto _ : state)
        if (!game->ApplyInProcess()) {
            state.SkipWithError("the patch step failed");
            break;
        }
    state.counters["names"] = names;
    state.counters["per_name"] =
        benchmark::Counter(names, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

double Largest(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

benchmark::internal::Benchmark* Configure(benchmark::internal::Benchmark* bench, int iterations, int repetitions)
{
    return bench->Iterations(iterations)
        ->Repetitions(repetitions)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->DisplayAggregatesOnly()
        ->ComputeStatistics("max", Largest);
}

// Each shape's rows run as a group, their repetitions interleaved at random,
// so that a slow spell of the disk falls on both sides alike; then its game is
// removed before the next one is made: one archive in the page cache at a time.
void RunGroup(CGoalReporter& reporter, const std::function<void()>& registerRows)
{
    registerRows();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();
}

// The copy through a buffer of ours goes beside the first shape only: how
// far the kernel's own copy is ahead.
CGoalReporter::Comparison ComparisonFor(const GameShape& shape, bool first)
{
    const std::string name = shape.Name();
    CGoalReporter::Comparison comparison{name + "/apply", {name + "/cp_sync"}};
    if (first)
        comparison.copies.push_back(name + "/read_write_fsync");
    return comparison;
}

void RunAll(CGoalReporter& reporter)
{
    bool first = true;
    for (const GameShape& shape : Matrix()) {
        const CGoalReporter::Comparison comparison = ComparisonFor(shape, first);
        std::unique_ptr<CBenchGame> game;
        RunGroup(reporter, [&] {
            Configure(benchmark::RegisterBenchmark(comparison.apply.c_str(), ApplyWithLodpatch, std::ref(game),
                                                   shape),
                      1, kRepetitions);
            Configure(benchmark::RegisterBenchmark(comparison.copies[0].c_str(), CopyWithCp, std::ref(game), shape),
                      1, kRepetitions);
            if (first)
                Configure(benchmark::RegisterBenchmark(comparison.copies[1].c_str(), CopyInProcess, std::ref(game),
                                                       shape),
                          1, kRepetitions);
        });
        first = false;
    }
    std::unique_ptr<CBenchGame> few;
    std::unique_ptr<CBenchGame> many;
    RunGroup(reporter, [&] {
        Configure(benchmark::RegisterBenchmark(kFewNamesRow, ApplyNames, std::ref(few), kFewNames), 20, 5);
        Configure(benchmark::RegisterBenchmark(kManyNamesRow, ApplyNames, std::ref(many), kManyNames), 5, 5);
    });
}

} // namespace

int main(int argc, char** argv)
{
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc + 1); // with its closing null
    args.insert(args.begin() + 1, interleave);
    int count = argc + 1;
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::AddCustomContext("fixtures", FixtureParent() + " (" + FileSystemOf(FixtureParent()) + ")");
    benchmark::AddCustomContext("page cache", "warm: the fixtures are written by this run and never dropped");

    CGoalReporter::Rows rows;
    bool first = true;
    for (const GameShape& shape : Matrix()) {
        rows.comparisons.push_back(ComparisonFor(shape, first));
        first = false;
    }
    rows.fewNames = kFewNamesRow;
    rows.manyNames = kManyNamesRow;
    rows.namesFactor = static_cast<double>(kManyNames) / kFewNames;
    CGoalReporter reporter(rows);
    RunAll(reporter);
    reporter.PrintGoals();
    benchmark::Shutdown();
    return 0;
}
