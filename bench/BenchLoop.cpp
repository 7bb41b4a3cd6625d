// The translator's loop at disk speed: on a game of 3,000 entries of 64 to
// 256 KiB and one of 48 MiB (about 520 MB, stored as they are), it times
// - `lodpatch extract DATA -o EDITED` beside `cp -r` of the tree it writes
//   (the same bytes into the same files) and `cp` of the archive;
// - `lodpatch build DATA EDITED -o PATCH` after 300 of the files were edited,
//   beside `cp -r` of the edited tree;
// each program a child process (peak memory its own), the rows of a round in
// a shuffled order, ROUNDS rounds (7 by default), medians. Goals: each
// command within 1.5x its copy, under 64 MiB.
//   bench_loop [ROUNDS]
#include "BenchGame.h"
#include "ChildProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Row {
    Row(std::string rowName, std::vector<std::string> rowCommand, std::string remove)
        : name(std::move(rowName)), command(std::move(rowCommand)), removeFirst(std::move(remove))
    {
    }

    std::string name;
    std::vector<std::string> command;
    std::string removeFirst; // removed before each run, outside the timing
    std::vector<double> seconds;
    double peakMiB = 0;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::string FixtureParent()
{
    const char* chosen = std::getenv("LODPATCH_BENCH_DIR");
    return chosen != nullptr && *chosen != '\0' ? chosen : BENCH_FIXTURE_ROOT;
}

// 300 files, spread evenly, each with four bytes in its middle changed.
bool EditFiles(const std::string& folder)
{
    std::vector<fs::path> files;
    for (const auto& item : fs::directory_iterator(folder))
        files.push_back(item.path());
    std::sort(files.begin(), files.end());
    for (std::size_t i = 0; i < files.size(); i += files.size() / 300) {
        std::FILE* file = std::fopen(files[i].c_str(), "r+b");
        if (file == nullptr)
            return false;
        const long middle = static_cast<long>(fs::file_size(files[i]) / 2);
        const bool written = std::fseek(file, middle, SEEK_SET) == 0 && std::fputs("edit", file) >= 0;
        if (std::fclose(file) != 0 || !written)
            return false;
    }
    return true;
}

bool RunRow(Row& row, const std::string& log)
{
    std::error_code error;
    if (!row.removeFirst.empty())
        fs::remove_all(row.removeFirst, error);
    const auto start = std::chrono::steady_clock::now();
    const ChildOutcome outcome = RunChild(row.command, log);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!outcome.exited || outcome.exitCode != 0) {
        std::fprintf(stderr, "bench_loop: %s failed; see %s\n", row.name.c_str(), log.c_str());
        return false;
    }
    row.seconds.push_back(took.count());
    row.peakMiB = std::max(row.peakMiB, outcome.peakRssMiB);
    return true;
}

bool RunRounds(std::vector<Row>& rows, int rounds, const std::string& log)
{
    std::mt19937 shuffle(11);
    std::vector<std::size_t> order(rows.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), shuffle);
        for (std::size_t i : order)
            if (!RunRow(rows[i], log))
                return false;
    }
    return true;
}

void Report(const std::vector<Row>& rows, int rounds)
{
    std::printf("%d rounds, medians:\n", rounds);
    for (const Row& row : rows)
        std::printf("  %-28s %6.2f s  peak %6.1f MiB\n", row.name.c_str(), Median(row.seconds), row.peakMiB);
    const auto ratio = [&rows](std::size_t a, std::size_t b) {
        return Median(rows[a].seconds) / Median(rows[b].seconds);
    };
    std::printf("extract / cp -r of its tree: %.2fx (goal <= 1.5x); / cp of the archive: %.2fx\n", ratio(0, 1),
                ratio(0, 2));
    std::printf("build / cp -r of the edited tree: %.2fx (goal <= 1.5x)\n", ratio(3, 4));
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    GameShape shape = LargeGameShape();
    shape.entryCount = 3000;
    shape.replacedCount = 300;
    shape.plainContent = true;
    CBenchGame game(FixtureParent(), shape);
    if (!game.Error().empty()) {
        std::fprintf(stderr, "bench_loop: %s\n", game.Error().c_str());
        return 1;
    }
    if (!game.ResetArchive()) { // the game as built, not as the check of its patch left it
        std::fprintf(stderr, "bench_loop: the archive cannot be put back\n");
        return 1;
    }
    const std::string root = game.Root();
    const std::string data = game.GameDir() + "data";
    const std::string log = game.LogPath();
    // The tree build reads, extracted and edited once.
    Row prepare{"prepare", {LODPATCH_EXE, "extract", "-q", data, "-o", root + "edited"}, root + "edited"};
    if (!RunRow(prepare, log) || !EditFiles(root + "edited/games")) {
        std::fprintf(stderr, "bench_loop: the edited tree could not be made; see %s\n", log.c_str());
        game.Keep();
        return 1;
    }
    std::vector<Row> rows = {
        {"extract DATA -o EDITED", {LODPATCH_EXE, "extract", "-q", data, "-o", root + "out"}, root + "out"},
        {"cp -r of that tree", {"cp", "-r", "--reflink=never", root + "edited", root + "tree"}, root + "tree"},
        {"cp of the archive", {"cp", "--reflink=never", game.ArchivePath(), game.CopyPath()}, game.CopyPath()},
        {"build DATA EDITED -o PATCH",
         {LODPATCH_EXE, "build", "-q", data, root + "edited", "-o", root + "p.ptc"},
         ""},
        {"cp -r of the edited tree",
         {"cp", "-r", "--reflink=never", root + "edited", root + "tree2"},
         root + "tree2"},
    };
    if (!RunRounds(rows, rounds, log))
        return 1;
    Report(rows, rounds);
    return 0;
}
