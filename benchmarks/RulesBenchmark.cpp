// How fast the referee judges a position: the legality test over every
// square, a pass check and a move with its flips, on positions from the
// opening, the middle and the end of a game.

#include <array>

#include <benchmark/benchmark.h>

#include "rules/Board.h"

namespace {

using Cells = std::array<int, 64>;

// Plays the first legal square for each side in turn, for the given number of
// moves, to get positions of each phase.
Cells PositionAfter(int moves)
{
    Cells board {};
    SetInitialPosition(board.data());
    int colour = Black;
    for (int played = 0; played < moves;) {
        if (HasNoMove(board.data(), colour) && HasNoMove(board.data(), 3 - colour))
            break;
        for (int square = 1; square <= 64; ++square)
            if (IsLegalMove(board.data(), square, colour)) {
                MakeMove(board.data(), square, colour);
                ++played;
                break;
            }
        colour = 3 - colour;
    }
    return board;
}

void LegalSquares(benchmark::State& state)
{
    const Cells board = PositionAfter(int(state.range(0)));
    for (auto _ : state)
        for (int square = 1; square <= 64; ++square)
            benchmark::DoNotOptimize(IsLegalMove(board.data(), square, Black));
}
BENCHMARK(LegalSquares)->Arg(0)->Arg(20)->Arg(50);

void PassCheck(benchmark::State& state)
{
    const Cells board = PositionAfter(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(HasNoMove(board.data(), White));
}
BENCHMARK(PassCheck)->Arg(0)->Arg(20)->Arg(50);

void MoveWithFlips(benchmark::State& state)
{
    const Cells start = PositionAfter(20);
    int square = 1;
    while (!IsLegalMove(start.data(), square, Black))
        ++square;
    for (auto _ : state) {
        Cells board = start;
        benchmark::DoNotOptimize(MakeMove(board.data(), square, Black));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MoveWithFlips);

} // namespace

BENCHMARK_MAIN();
