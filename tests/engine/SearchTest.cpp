/*
 * Checks the search and its bit helpers against brute force on small positions. Minimax gives a
 * position's exact disc difference, and Solve must match it. Value searched to the end must equal
 * Solve times ScoreUnit, and a Best with exactEmpties must pick a move whose solved value matches.
 * Flippable walks every continuation so the test can check that StableDiscs never marks a disc
 * that can still flip. Positions come from RandomEndgames, whose fixed seeds repeat the same sets
 * on every run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/Bits.h"
#include "engine/RandomPlay.h"
#include "engine/Search.h"

namespace {

// The plain game-tree value, for checking the solver on small endgames.
int Minimax(Bits own, Bits opponent)
{
    Bits moves = LegalMoves(own, opponent);
    if (!moves) {
        // A pass hands the turn over without placing a disc, and the result is negated back to
        // this side's view.
        if (LegalMoves(opponent, own))
            return -Minimax(opponent, own);
        const int diff = Count(own) - Count(opponent);
        const int empties = 64 - Count(own | opponent);
        // Empty cells go to the winner, so 40 discs to 20 with 4 empty scores 20 + 4 = 24.
        return diff > 0 ? diff + empties : diff < 0 ? diff - empties : 0;
    }
    // The score starts at -64, the lowest possible result, so any move's value can replace it.
    int best = -64;
    while (moves) {
        const int cell = PopCell(moves);
        const Bits flips = Flips(own, opponent, cell);
        // After the move the sides swap: the opponent loses the flipped discs, and own gains them
        // plus the placed cell.
        best = std::max(best, -Minimax(opponent ^ flips, own | flips | Cell(cell)));
    }
    return best;
}

struct Endgame {
    Bits own;
    Bits opponent;
};

// Random games cut off with the given number of empties, the side to move
// having a move.
std::vector<Endgame> RandomEndgames(int count, int empties, unsigned seed)
{
    // Attempts for which PlayRandomly returns false are discarded, and the loop tries again with
    // the generator's next numbers until count positions are found.
    std::mt19937 random(seed);
    std::vector<Endgame> found;
    while (int(found.size()) < count) {
        Endgame e {};
        if (PlayRandomly(random, empties, e.own, e.opponent))
            found.push_back(e);
    }
    return found;
}

Evaluator Trained()
{
    Evaluator evaluator;
    std::string error;
    // EXPECT is used rather than ASSERT because gtest's ASSERT macros can only be used in
    // functions that return void.
    EXPECT_TRUE(evaluator.LoadBuiltIn(error)) << error;
    return evaluator;
}

TEST(Solver, AgreesWithPlainMinimaxOnSmallEndgames)
{
    const Evaluator evaluator = Trained();
    Search search(evaluator, 16);
    // The seed varies with the empty count, so each size gets its own set of positions.
    for (int empties : { 1, 2, 3, 5, 6, 7, 8, 9 })
        for (const Endgame& e : RandomEndgames(12, empties, 7u + empties))
            ASSERT_EQ(search.Solve(e.own, e.opponent), Minimax(e.own, e.opponent)) << empties << " empties";
}

TEST(Solver, MidgameSearchToTheEndGivesTheExactValue)
{
    const Evaluator evaluator = Trained();
    Search search(evaluator, 16);
    for (const Endgame& e : RandomEndgames(8, 10, 99))
        EXPECT_EQ(search.Value(e.own, e.opponent, 10), search.Solve(e.own, e.opponent) * ScoreUnit);
}

TEST(Solver, BestMoveReachesTheExactValue)
{
    const Evaluator evaluator = Trained();
    Search search(evaluator, 16);
    for (const Endgame& e : RandomEndgames(8, 12, 5)) {
        SearchLimits limits;
        limits.exactEmpties = 12;
        const SearchResult result = search.Best(e.own, e.opponent, limits);
        ASSERT_GE(result.cell, 0);
        ASSERT_TRUE(LegalMoves(e.own, e.opponent) >> result.cell & 1);
        const int exact = search.Solve(e.own, e.opponent);
        EXPECT_TRUE(result.exact);
        EXPECT_EQ(result.score, exact * ScoreUnit);
        const Bits flips = Flips(e.own, e.opponent, result.cell);
        // Solving the position after the chosen move and negating it must give the same value,
        // which shows the move itself is optimal and not just the reported score.
        EXPECT_EQ(-search.Solve(e.opponent ^ flips, e.own | flips | Cell(result.cell)), exact);
    }
}

// Every disc that can still change colour in some continuation of the game.
Bits Flippable(Bits own, Bits opponent)
{
    Bits flipped = 0;
    // The loop runs once per side and swaps own and opponent after the first pass, so moves by
    // either player, not only the side to move, are explored.
    for (int side = 0; side < 2; ++side, std::swap(own, opponent)) {
        Bits moves = LegalMoves(own, opponent);
        while (moves) {
            const int cell = PopCell(moves);
            const Bits flips = Flips(own, opponent, cell);
            flipped |= flips | Flippable(opponent ^ flips, own | flips | Cell(cell));
        }
    }
    return flipped;
}

TEST(StableDiscs, NeverFlipWhateverBothSidesPlay)
{
    int found = 0;
    for (int empties : { 3, 5, 7 })
        for (const Endgame& e : RandomEndgames(30, empties, 40u + empties)) {
            const Bits flippable = Flippable(e.own, e.opponent);
            for (Bits discs : { e.own, e.opponent }) {
                // StableDiscs is given one colour's discs and all occupied cells, and it must
                // return only discs of that colour.
                const Bits stable = StableDiscs(discs, e.own | e.opponent);
                ASSERT_EQ(stable & ~discs, 0u);
                ASSERT_EQ(stable & flippable, 0u) << empties << " empties";
                found += Count(stable);
            }
        }
    // Not vacuous: late positions hold many stable discs.
    EXPECT_GT(found, 1000);
}

// The solver tries every empty cell near the end and takes "no flips" for
// "no move there".
TEST(Flips, AreSomeExactlyOnTheLegalMoves)
{
    for (int empties : { 10, 30, 50 })
        for (const Endgame& e : RandomEndgames(20, empties, 3u + empties)) {
            Bits empty = ~(e.own | e.opponent);
            const Bits moves = LegalMoves(e.own, e.opponent);
            while (empty) {
                const int cell = PopCell(empty);
                // Flips must be non-empty exactly where the legal move mask has its bit set.
                ASSERT_EQ(Flips(e.own, e.opponent, cell) != 0, bool(moves >> cell & 1)) << cell;
            }
        }
}

TEST(Search, StopsAtTheDeadlineWithALegalMove)
{
    const Evaluator evaluator = Trained();
    Search search(evaluator, 16);
    for (const Endgame& e : RandomEndgames(4, 40, 11)) {
        SearchLimits limits;
        // A 30 ms deadline with 40 empties is far too short to finish the search, so the search
        // must stop at the deadline and still return a legal move.
        limits.deadline = limits.start + std::chrono::milliseconds(30);
        const SearchResult result = search.Best(e.own, e.opponent, limits);
        EXPECT_TRUE(LegalMoves(e.own, e.opponent) >> result.cell & 1);
        // Generous: a loaded machine may hold the process back for a while.
        EXPECT_LT(Clock::now() - limits.start, std::chrono::seconds(5));
    }
}

} // namespace
