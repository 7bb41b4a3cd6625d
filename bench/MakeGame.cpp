// bench_game PARENT
//
// Makes the large game of the speed goals in a new folder under PARENT and
// leaves it there for a benchmark driven from outside (bench/gui-install.sh):
// game/data/games.lod, and RO7ZO.PTC beside the game folder. Prints the
// folder's path; the caller removes it.
#include "BenchGame.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: bench_game PARENT\n");
        return 2;
    }
    CBenchGame game(argv[1], LargeGameShape());
    if (!game.Error().empty()) {
        std::fprintf(stderr, "bench_game: %s\n", game.Error().c_str());
        return 1;
    }
    game.Keep();
    std::printf("%s\n", game.Root().c_str());
    return 0;
}
