// The project's performance goals, side by side in one run:
// - lodpatch rewrites a 450 MiB archive within 1.1x the time of a durable copy
//   of it, in under 64 MiB of memory;
// - four times the names cost four times as much, not sixteen.
#include "BenchGame.h"
#include "ChildProcess.h"
#include "DurableCopy.h"
#include "GoalReporter.h"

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

constexpr char kCopyRow[] = "copy_450MiB/read_write_fsync";
constexpr char kCpRow[] = "copy_450MiB/cp_then_sync";
constexpr char kApplyRow[] = "apply_450MiB/lodpatch";
constexpr char kFewNamesRow[] = "apply_names/15000";
constexpr char kManyNamesRow[] = "apply_names/60000";

// Small entries, every other one replaced: the names are the work.
GameShape NamesShape(std::uint32_t names)
{
    GameShape shape;
    shape.entryCount = names;
    shape.replaceStride = 2;
    shape.payloadBytes = 64;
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
    case 0xEF53: return "ext2/3/4";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x794C7630: return "overlayfs";
    case 0x01021994: return "tmpfs: fsync is free, the copy goal means little here";
    default: return "file system type " + std::to_string(info.f_type);
    }
}

// Games are made when a benchmark first needs them and removed at the end.
struct Games {
    std::unique_ptr<CBenchGame> large;
    std::unique_ptr<CBenchGame> fewNames;
    std::unique_ptr<CBenchGame> manyNames;
} g_games;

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

void CopyInProcess(benchmark::State& state)
{
    const CBenchGame* game = GameFor(g_games.large, LargeGameShape(), state);
    if (game == nullptr)
        return;
    for (auto _ : state)
        if (!DurableCopy(game->ArchivePath(), game->CopyPath())) {
            state.SkipWithError("the copy failed");
            break;
        }
    SetArchiveBytes(state, LargeGameShape());
}

// sync with a file name syncs that file only; -f would flush the whole file
// system, other people's writes included.
void CopyWithCp(benchmark::State& state)
{
    const CBenchGame* game = GameFor(g_games.large, LargeGameShape(), state);
    if (game == nullptr)
        return;
    double childCpu = 0;
    for (auto _ : state) {
        const ChildOutcome copied =
            RunChild({"cp", "--reflink=never", game->ArchivePath(), game->CopyPath()}, game->LogPath());
        const ChildOutcome synced = Succeeded(copied) ? RunChild({"sync", game->CopyPath()}, game->LogPath()) : copied;
        if (!Succeeded(synced)) {
            state.SkipWithError(("cp or sync failed; see " + game->LogPath()).c_str());
            break;
        }
        childCpu += copied.cpuSeconds + synced.cpuSeconds;
    }
    SetChildCpu(state, childCpu);
    SetArchiveBytes(state, LargeGameShape());
}

// The shipped tool as a child process: its own time and its own memory.
void ApplyWithLodpatch(benchmark::State& state)
{
    const CBenchGame* game = GameFor(g_games.large, LargeGameShape(), state);
    if (game == nullptr)
        return;
    double peakRssMiB = 0;
    double childCpu = 0;
    for (auto _ : state) {
        const ChildOutcome applied =
            RunChild({LODPATCH_EXE, "apply", "--game-dir", game->GameDir(), "--patch", game->PatchPath()},
                     game->LogPath());
        if (!Succeeded(applied)) {
            state.SkipWithError(("lodpatch failed; see " + game->LogPath()).c_str());
            break;
        }
        peakRssMiB = std::max(peakRssMiB, applied.peakRssMiB);
        childCpu += applied.cpuSeconds;
    }
    state.counters["peak_rss_MiB"] = peakRssMiB;
    SetChildCpu(state, childCpu);
    SetArchiveBytes(state, LargeGameShape());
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

// One run of a 450 MiB row takes under a second on a plain disk, and the disk
// is the noisy part: single runs, many repetitions, the median counts.
void RegisterAll()
{
    Configure(benchmark::RegisterBenchmark(kCopyRow, CopyInProcess), 1, 15);
    Configure(benchmark::RegisterBenchmark(kCpRow, CopyWithCp), 1, 15);
    Configure(benchmark::RegisterBenchmark(kApplyRow, ApplyWithLodpatch), 1, 15);
    Configure(benchmark::RegisterBenchmark(kFewNamesRow, ApplyNames, std::ref(g_games.fewNames), kFewNames), 20, 5);
    Configure(benchmark::RegisterBenchmark(kManyNamesRow, ApplyNames, std::ref(g_games.manyNames), kManyNames), 5, 5);
}

} // namespace

int main(int argc, char** argv)
{
    // Repetitions of all rows run in random order, so that a slow spell of the
    // disk falls on every row alike; the command line may still say otherwise.
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc + 1); // with its closing null
    args.insert(args.begin() + 1, interleave);
    int count = argc + 1;
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::AddCustomContext("fixtures", FixtureParent() + " (" + FileSystemOf(FixtureParent()) + ")");
    benchmark::AddCustomContext("page cache", "warm: the fixtures are written by this run and never dropped");
    RegisterAll();

    CGoalReporter::Rows rows;
    rows.apply = kApplyRow;
    rows.copies = {kCopyRow, kCpRow};
    rows.fewNames = kFewNamesRow;
    rows.manyNames = kManyNamesRow;
    rows.namesFactor = static_cast<double>(kManyNames) / kFewNames;
    CGoalReporter reporter(rows);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    g_games = Games{};
    benchmark::Shutdown();
    return 0;
}
