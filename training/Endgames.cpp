// tavlon-endgames: writes endgame positions for the benchmark, one a line:
// the 64 cells row by row ("1" the side to move, "0" the opponent, "."
// empty), a blank, and the exact final disc difference with best play.
// Positions come from seeded self-play with random moves, so the same seed
// gives the same file.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "Training.h"
#include "engine/RandomPlay.h"
#include "engine/Search.h"

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 20;
    const int empties = argc > 2 ? std::atoi(argv[2]) : 20;
    const unsigned long seed = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1;
    const Evaluator evaluator = MobilityEvaluator();
    Search search(evaluator);
    std::mt19937_64 random(seed);
    for (int found = 0; found < count;) {
        Bits own = 0;
        Bits opponent = 0;
        if (!PlayRandomly(random, empties, own, opponent))
            continue;
        const auto start = std::chrono::steady_clock::now();
        search.Clear();
        const int value = search.Solve(own, opponent);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char cells[65] = {};
        for (int cell = 0; cell < 64; ++cell)
            cells[cell] = own >> cell & 1 ? '1' : opponent >> cell & 1 ? '0' : '.';
        std::printf("%s %d\n", cells, value);
        std::fflush(stdout);
        std::fprintf(stderr, "%d: %.2f s, %llu nodes\n", found, seconds, (unsigned long long)search.Nodes());
        ++found;
    }
    return 0;
}
