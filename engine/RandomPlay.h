#pragma once

// Positions for tests, benchmarks and the endgame sets: random games from the
// start, each move drawn from the given generator so that a seed repeats them.

#include <utility>

#include "Bits.h"

constexpr Bits StartOwn = 0x0000000810000000ull;
constexpr Bits StartOpponent = 0x0000001008000000ull;

// Plays random moves from the start until the board has the given number of
// empty cells; false when the game ended before or the side to move there has
// no move.
template <typename Random> bool PlayRandomly(Random& random, int empties, Bits& own, Bits& opponent)
{
    own = StartOwn;
    opponent = StartOpponent;
    while (64 - Count(own | opponent) > empties) {
        Bits moves = LegalMoves(own, opponent);
        if (!moves) {
            if (!LegalMoves(opponent, own))
                return false;
            std::swap(own, opponent);
            continue;
        }
        for (int pick = int(random() % Count(moves)); pick > 0; --pick)
            moves &= moves - 1;
        const int cell = std::countr_zero(moves);
        const Bits flips = Flips(own, opponent, cell);
        const Bits after = own | flips | Cell(cell);
        own = opponent ^ flips;
        opponent = after;
    }
    return 64 - Count(own | opponent) == empties && LegalMoves(own, opponent);
}
