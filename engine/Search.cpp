#include "Search.h"

#include <algorithm>
#include <array>

namespace {

constexpr int Infinity = 30000;
constexpr int MaxEval = 64 * ScoreUnit - 1;
// Below this many empties the solver skips the table and the costly ordering:
// the subtrees are too small to pay for them.
constexpr int ShallowEmpties = 6;
// From this many empties the evaluation helps to order the solver's moves.
constexpr int EvaluatedOrderEmpties = 12;
// Only a high alpha can be out of reach of the opponent's stable discs, and
// finding them costs: more so in the small subtrees near the end.
constexpr int StabilityAlpha = 0;
constexpr int ShallowStabilityAlpha = 16;
// How deep a search guesses the value the solver then proves.
constexpr int GuessDepth = 4;
constexpr Bits Corners = 0x8100000000000081ull;

// Corners first, the cells next to them last: the usual prior for ordering.
// clang-format off
constexpr int SquareBonus[64] = {
    8, -4, 2, 1, 1, 2, -4, 8,
   -4, -6, 0, 0, 0, 0, -6, -4,
    2,  0, 1, 0, 0, 1,  0, 2,
    1,  0, 0, 0, 0, 0,  0, 1,
    1,  0, 0, 0, 0, 0,  0, 1,
    2,  0, 1, 0, 0, 1,  0, 2,
   -4, -6, 0, 0, 0, 0, -6, -4,
    8, -4, 2, 1, 1, 2, -4, 8,
};
// clang-format on

constexpr Bits Quadrants[4]
    = { 0x000000000F0F0F0Full, 0x00000000F0F0F0F0ull, 0x0F0F0F0F00000000ull, 0xF0F0F0F000000000ull };

constexpr Bits Neighbours(Bits discs)
{
    const Bits left = (discs >> 1 | discs >> 9 | discs << 7) & NotRightColumn;
    const Bits right = (discs << 1 | discs << 9 | discs >> 7) & NotLeftColumn;
    return left | right | discs << 8 | discs >> 8;
}

constexpr auto NeighbourCells = [] {
    std::array<Bits, 64> cells {};
    for (int cell = 0; cell < 64; ++cell)
        cells[cell] = Neighbours(Cell(cell));
    return cells;
}();

// However the game goes, the opponent keeps its stable discs: the best final
// score the side to move can still reach.
int Reachable(Bits own, Bits opponent)
{
    return 64 - 2 * Count(StableDiscs(opponent, own | opponent));
}

int FinalScore(Bits own, Bits opponent)
{
    const int diff = Count(own) - Count(opponent);
    const int empties = 64 - Count(own | opponent);
    return diff > 0 ? diff + empties : diff < 0 ? diff - empties : 0;
}

// The one empty cell left: whoever can play it does, else it goes to the
// winner.
int LastMove(Bits own, Bits opponent)
{
    const Bits empty = ~(own | opponent);
    const int cell = std::countr_zero(empty);
    const int diff = 2 * Count(own) - 63;
    if (const Bits flips = Flips(own, opponent, cell))
        return diff + 2 * Count(flips) + 1;
    if (const Bits flips = Flips(opponent, own, cell))
        return diff - 2 * Count(flips) - 1;
    return diff > 0 ? diff + 1 : diff - 1;
}

// Empty cells in quadrants holding an odd number of them: playing there first
// tends to leave the last move in each region to us.
Bits OddRegions(Bits empty)
{
    Bits odd = 0;
    for (Bits quadrant : Quadrants)
        if (Count(empty & quadrant) & 1)
            odd |= quadrant;
    return odd;
}

void SortByKeys(int* cells, int* keys, int count)
{
    for (int i = 1; i < count; ++i) {
        const int cell = cells[i];
        const int key = keys[i];
        int j = i;
        for (; j > 0 && keys[j - 1] < key; --j) {
            cells[j] = cells[j - 1];
            keys[j] = keys[j - 1];
        }
        cells[j] = cell;
        keys[j] = key;
    }
}

// The moves in cells, best first: the table's move, then by the key keyOf
// gives the position after each (the opponent to move).
template <typename KeyOf> int SortMoves(Bits own, Bits opponent, Bits moves, int ttMove, int* cells, KeyOf keyOf)
{
    int keys[64];
    int count = 0;
    while (moves) {
        const int cell = PopCell(moves);
        const Bits flips = Flips(own, opponent, cell);
        cells[count] = cell;
        keys[count++] = cell == ttMove ? 1 << 29 : keyOf(cell, opponent ^ flips, own | flips | Cell(cell));
    }
    SortByKeys(cells, keys, count);
    return count;
}

} // namespace

Search::Search(const Evaluator& evaluator, int tableBits)
    : evaluator(evaluator)
    , midTable(static_cast<Entry*>(std::calloc(std::size_t(1) << tableBits, sizeof(Entry))))
    , endTable(static_cast<Entry*>(std::calloc(std::size_t(1) << tableBits, sizeof(Entry))))
    , mask((std::uint64_t(1) << tableBits) - 1)
{
    if (!midTable || !endTable)
        throw std::bad_alloc();
}

void Search::Clear()
{
    std::fill(midTable.get(), midTable.get() + mask + 1, Entry {});
    std::fill(endTable.get(), endTable.get() + mask + 1, Entry {});
}

// Reading the clock at every node would cost more than the nodes themselves.
bool Search::Stopped()
{
    if (!stopped && (++nodes & 1023) == 0 && deadline != Clock::time_point::max() && Clock::now() >= deadline)
        stopped = true;
    return stopped;
}

Search::Entry* Search::Probe(Table& table, Bits own, Bits opponent)
{
    std::uint64_t h = own * 0x9E3779B97F4A7C15ull ^ (opponent + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    return &table[h & mask];
}

void Search::Store(Entry* entry, Bits own, Bits opponent, int depth, int alpha, int beta, int best, int move)
{
    entry->own = own;
    entry->opponent = opponent;
    entry->depth = std::int8_t(depth);
    entry->move = std::int8_t(move);
    entry->lower = std::int16_t(best > alpha ? best : -Infinity);
    entry->upper = std::int16_t(best < beta ? best : Infinity);
}

int Search::OrderMid(Bits own, Bits opponent, Bits moves, int depth, int ttMove, int* cells)
{
    return SortMoves(own, opponent, moves, ttMove, cells, [&](int cell, Bits theirs, Bits after) {
        if (depth >= 3)
            return -evaluator.Evaluate(theirs, after);
        return SquareBonus[cell] * 4 - Count(LegalMoves(theirs, after)) * 16;
    });
}

int Search::OrderEnd(Bits own, Bits opponent, Bits moves, int ttMove, int* cells)
{
    const Bits empty = ~(own | opponent);
    const Bits odd = OddRegions(empty);
    const bool evaluate = Count(empty) >= EvaluatedOrderEmpties;
    return SortMoves(own, opponent, moves, ttMove, cells, [&](int cell, Bits theirs, Bits after) {
        const Bits replies = LegalMoves(theirs, after);
        // Fewest replies first (a corner reply counts twice), then fewest
        // empty cells next to our discs; the odd regions break ties.
        int key = -(Count(replies) + Count(replies & Corners)) * 1024
            - Count(Neighbours(after) & empty & ~Cell(cell)) * 32 + int(odd >> cell & 1) * 8 + SquareBonus[cell];
        if (evaluate)
            key -= evaluator.Evaluate(theirs, after) * 2;
        return key;
    });
}

int Search::Mid(Bits own, Bits opponent, int depth, int alpha, int beta)
{
    if (Stopped())
        return 0;
    if (depth <= 0) {
        // A full board is the only leaf of a search as deep as the empties.
        if (~(own | opponent) == 0)
            return FinalScore(own, opponent) * ScoreUnit;
        return std::clamp(evaluator.Evaluate(own, opponent), -MaxEval, MaxEval);
    }
    const Bits moves = LegalMoves(own, opponent);
    if (!moves) {
        if (!LegalMoves(opponent, own))
            return FinalScore(own, opponent) * ScoreUnit;
        // A pass uses no depth: the opponent is sure to have a move.
        return -Mid(opponent, own, depth, -beta, -alpha);
    }
    Entry* entry = nullptr;
    int ttMove = -1;
    if (depth >= 2) {
        entry = Probe(midTable, own, opponent);
        if (entry->own == own && entry->opponent == opponent) {
            ttMove = entry->move;
            if (entry->depth >= depth) {
                if (entry->lower >= beta)
                    return entry->lower;
                if (entry->upper <= alpha)
                    return entry->upper;
            }
        }
    }
    int cells[64];
    const int count = OrderMid(own, opponent, moves, depth, ttMove, cells);
    int best = -Infinity;
    int bestCell = cells[0];
    int a = alpha;
    for (int i = 0; i < count; ++i) {
        const Bits flips = Flips(own, opponent, cells[i]);
        const Bits theirs = opponent ^ flips;
        const Bits after = own | flips | Cell(cells[i]);
        int score;
        if (i == 0) {
            score = -Mid(theirs, after, depth - 1, -beta, -a);
        } else {
            score = -Mid(theirs, after, depth - 1, -a - 1, -a);
            if (score > a && score < beta)
                score = -Mid(theirs, after, depth - 1, -beta, -score);
        }
        if (stopped)
            return 0;
        if (score > best) {
            best = score;
            bestCell = cells[i];
            if (score > a) {
                a = score;
                if (a >= beta)
                    break;
            }
        }
    }
    if (entry)
        Store(entry, own, opponent, depth, alpha, beta, best, bestCell);
    return best;
}

// Near the end, trying every empty cell costs less than finding the legal
// moves first; passed says the opponent has just passed.
int Search::EndShallow(Bits own, Bits opponent, int alpha, int beta, int empties, bool passed)
{
    if (empties == 1)
        return LastMove(own, opponent);
    ++nodes;
    if (alpha >= ShallowStabilityAlpha && empties >= 4) {
        if (const int most = Reachable(own, opponent); most <= alpha)
            return most;
    }
    const Bits empty = ~(own | opponent);
    const Bits odd = OddRegions(empty);
    int best = -Infinity;
    for (Bits group : { empty & odd, empty & ~odd }) {
        while (group) {
            const int cell = PopCell(group);
            if (!(opponent & NeighbourCells[cell]))
                continue;
            const Bits flips = Flips(own, opponent, cell);
            if (!flips)
                continue;
            const int score
                = -EndShallow(opponent ^ flips, own | flips | Cell(cell), -beta, -alpha, empties - 1, false);
            if (score > best) {
                best = score;
                if (score > alpha) {
                    alpha = score;
                    if (alpha >= beta)
                        return best;
                }
            }
        }
    }
    if (best == -Infinity)
        return passed ? FinalScore(own, opponent) : -EndShallow(opponent, own, -beta, -alpha, empties, true);
    return best;
}

int Search::End(Bits own, Bits opponent, int alpha, int beta)
{
    if (Stopped())
        return 0;
    const int empties = 64 - Count(own | opponent);
    if (empties <= ShallowEmpties)
        return empties == 0 ? Count(own) - Count(opponent) : EndShallow(own, opponent, alpha, beta, empties, false);
    const Bits moves = LegalMoves(own, opponent);
    if (!moves) {
        if (!LegalMoves(opponent, own))
            return FinalScore(own, opponent);
        return -End(opponent, own, -beta, -alpha);
    }
    if (alpha >= StabilityAlpha) {
        if (const int most = Reachable(own, opponent); most <= alpha)
            return most;
    }
    Entry* entry = Probe(endTable, own, opponent);
    int ttMove = -1;
    if (entry->own == own && entry->opponent == opponent) {
        ttMove = entry->move;
        if (entry->lower >= beta)
            return entry->lower;
        if (entry->upper <= alpha)
            return entry->upper;
    }
    int cells[64];
    const int count = OrderEnd(own, opponent, moves, ttMove, cells);
    int best = -Infinity;
    int bestCell = cells[0];
    int a = alpha;
    for (int i = 0; i < count; ++i) {
        const Bits flips = Flips(own, opponent, cells[i]);
        const Bits theirs = opponent ^ flips;
        const Bits after = own | flips | Cell(cells[i]);
        int score;
        if (i == 0) {
            score = -End(theirs, after, -beta, -a);
        } else {
            score = -End(theirs, after, -a - 1, -a);
            if (score > a && score < beta)
                score = -End(theirs, after, -beta, -score);
        }
        if (stopped)
            return 0;
        if (score > best) {
            best = score;
            bestCell = cells[i];
            if (score > a) {
                a = score;
                if (a >= beta)
                    break;
            }
        }
    }
    Store(entry, own, opponent, empties, alpha, beta, best, bestCell);
    return best;
}

int Search::Solve(Bits own, Bits opponent)
{
    stopped = false;
    deadline = Clock::time_point::max();
    const int empties = 64 - Count(own | opponent);
    const int guess
        = std::clamp(Mid(own, opponent, std::min(empties, GuessDepth), -Infinity, Infinity) / ScoreUnit, -64, 64);
    return EndWindowed(own, opponent, guess);
}

// Every final score is even: null windows around odd values walk from the
// guess to the exact value, each step cheap and the table keeping the bounds.
int Search::EndWindowed(Bits own, Bits opponent, int guess)
{
    int lower = -64;
    int upper = 64;
    int probe = guess | 1;
    while (lower < upper) {
        probe = std::clamp(probe, lower + 1, upper - 1) | 1;
        const int score = End(own, opponent, probe - 1, probe + 1);
        if (stopped)
            return 0;
        if (score > probe) {
            lower = score;
            probe = score + 1;
        } else {
            upper = score;
            probe = score - 1;
        }
    }
    return lower;
}

int Search::Value(Bits own, Bits opponent, int depth)
{
    stopped = false;
    deadline = Clock::time_point::max();
    return Mid(own, opponent, depth, -Infinity, Infinity);
}

// One iteration at the root. Scores of searched moves go to scores (others
// keep -Infinity); the best move found so far is left in best even when the
// deadline cuts the iteration short.
int Search::RootMid(Bits own, Bits opponent, int depth, int* cells, int* scores, int count, int& best)
{
    int alpha = -Infinity;
    for (int i = 0; i < count; ++i)
        scores[i] = -Infinity;
    for (int i = 0; i < count; ++i) {
        const Bits flips = Flips(own, opponent, cells[i]);
        const Bits theirs = opponent ^ flips;
        const Bits after = own | flips | Cell(cells[i]);
        int score;
        if (i == 0) {
            score = -Mid(theirs, after, depth - 1, -Infinity, Infinity);
        } else {
            score = -Mid(theirs, after, depth - 1, -alpha - 1, -alpha);
            if (score > alpha && !stopped)
                score = -Mid(theirs, after, depth - 1, -Infinity, -score);
        }
        if (stopped)
            return alpha;
        scores[i] = score;
        if (score > alpha) {
            alpha = score;
            best = cells[i];
        }
    }
    return alpha;
}

// Every move is proved against the best so far by one null window; the first
// and any that beat it are walked to their exact value from the guess.
int Search::RootEnd(Bits own, Bits opponent, int* cells, int count, int guess, int& best)
{
    int alpha = -65;
    for (int i = 0; i < count; ++i) {
        const Bits flips = Flips(own, opponent, cells[i]);
        const Bits theirs = opponent ^ flips;
        const Bits after = own | flips | Cell(cells[i]);
        int score;
        if (i == 0) {
            score = -EndWindowed(theirs, after, -guess);
        } else {
            score = -End(theirs, after, -alpha - 1, -alpha);
            if (score > alpha && !stopped)
                score = -EndWindowed(theirs, after, -score);
        }
        if (stopped)
            return alpha;
        if (score > alpha) {
            alpha = score;
            best = cells[i];
        }
    }
    return alpha;
}

SearchResult Search::Best(Bits own, Bits opponent, const SearchLimits& limits)
{
    SearchResult result;
    const std::uint64_t startNodes = nodes;
    stopped = false;
    deadline = limits.deadline;
    const Bits moves = LegalMoves(own, opponent);
    if (!moves)
        return result;
    int cells[64];
    int scores[64];
    const int count = OrderMid(own, opponent, moves, 3, -1, cells);
    result.cell = cells[0];
    if (count == 1)
        return result;
    const int empties = 64 - Count(own | opponent);
    const bool solve = empties <= limits.exactEmpties;
    // An iteration takes several times the one before: one started late would
    // rarely finish. Before a solve, a shallow search only orders the moves.
    // What start-up has used of the budget is not there to share out.
    const auto now = Clock::now();
    const auto left = limits.deadline - std::min(limits.deadline, std::max(now, limits.start));
    const auto soft = limits.deadline == Clock::time_point::max() ? limits.deadline
        : solve                                                   ? now + left / 8
                                                                  : now + left / 2;
    const int maxDepth = std::min(limits.maxDepth, empties);
    for (int depth = 1; depth <= maxDepth; ++depth) {
        if (depth > 1 && Clock::now() >= soft)
            break;
        int best = cells[0];
        const int score = RootMid(own, opponent, depth, cells, scores, count, best);
        if (stopped) {
            // The first move is the last iteration's best: a move that beat it
            // in full is better still.
            if (scores[0] != -Infinity)
                result.cell = best;
            break;
        }
        result = { best, score, depth, depth >= empties, 0 };
        for (int i = 0; i < count; ++i)
            if (cells[i] == best)
                scores[i] = Infinity;
        SortByKeys(cells, scores, count);
        if (result.exact)
            break;
    }
    if (solve && !result.exact && !stopped) {
        int best = cells[0];
        const int guess = std::clamp(result.score / ScoreUnit, -64, 64);
        const int score = RootEnd(own, opponent, cells, count, guess, best);
        if (!stopped)
            result = { best, score * ScoreUnit, empties, true, 0 };
    }
    result.nodes = nodes - startNodes;
    return result;
}
