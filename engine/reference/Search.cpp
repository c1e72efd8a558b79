#include "Reference.h"

#include "Bits.h"
#include "rules/Board.h"

namespace reference {

namespace {

using Clock = std::chrono::steady_clock;

// A finished game scores its disc difference times this, so that any won
// ending outranks every guess the evaluation can make.
constexpr int DiscUnit = 10000;
constexpr int Infinity = 65 * DiscUnit;

// With this few empty cells the game is searched to its end once a shallow
// search has left a sensible move in hand; measured to fit the budget.
constexpr int ExactEmpties = 14;
constexpr int ShallowDepth = 6;

// Corners are worth most; the cells next to an empty corner hand it over.
// clang-format off
constexpr int Weights[64] = {
    100, -20, 10,  5,  5, 10, -20, 100,
    -20, -50, -2, -2, -2, -2, -50, -20,
     10,  -2,  1,  1,  1,  1,  -2,  10,
      5,  -2,  1,  0,  0,  1,  -2,   5,
      5,  -2,  1,  0,  0,  1,  -2,   5,
     10,  -2,  1,  1,  1,  1,  -2,  10,
    -20, -50, -2, -2, -2, -2, -50, -20,
    100, -20, 10,  5,  5, 10, -20, 100,
};
// clang-format on

constexpr Bits Cell(int cell)
{
    return Bits(1) << cell;
}

constexpr int CornerCells[4] = { 0, 7, 56, 63 };
constexpr Bits CornerNeighbours[4] = {
    Cell(1) | Cell(8) | Cell(9),
    Cell(6) | Cell(14) | Cell(15),
    Cell(48) | Cell(49) | Cell(57),
    Cell(54) | Cell(55) | Cell(62),
};

int WeightSum(Bits b)
{
    int sum = 0;
    while (b)
        sum += Weights[PopCell(b)];
    return sum;
}

int Evaluate(Bits own, Bits opponent, Bits moves)
{
    // Once a corner is taken its neighbours no longer risk giving it away.
    Bits counted = ~Bits(0);
    for (int i = 0; i < 4; ++i)
        if ((own | opponent) & Cell(CornerCells[i]))
            counted &= ~CornerNeighbours[i];
    int score = WeightSum(own & counted) - WeightSum(opponent & counted);
    score += 10 * (Count(moves) - Count(LegalMoves(opponent, own)));
    // Discs matter only near the end; earlier, fewer discs often means more
    // freedom later.
    const int empties = Count(~(own | opponent));
    if (empties < 20)
        score += (20 - empties) * (Count(own) - Count(opponent)) / 2;
    return score;
}

int FinalScore(Bits own, Bits opponent)
{
    return (Count(own) - Count(opponent)) * DiscUnit;
}

// Fills cells with the moves, likeliest best first. The costly ordering
// (fewest replies for the opponent first) pays off only in deeper trees.
int OrderMoves(Bits own, Bits opponent, Bits moves, int* cells, bool byReplies)
{
    int keys[64];
    int count = 0;
    while (moves) {
        const int cell = PopCell(moves);
        int key = Weights[cell];
        if (byReplies) {
            const Bits flips = Flips(own, opponent, cell);
            key -= 20 * Count(LegalMoves(opponent ^ flips, own | flips | Cell(cell)));
        }
        int i = count++;
        for (; i > 0 && keys[i - 1] < key; --i) {
            keys[i] = keys[i - 1];
            cells[i] = cells[i - 1];
        }
        keys[i] = key;
        cells[i] = cell;
    }
    return count;
}

struct RootResult {
    int cell = -1;
    bool complete = false;
};

class Searcher {
public:
    explicit Searcher(Clock::time_point deadline)
        : deadline(deadline)
    { }

    RootResult Root(Bits own, Bits opponent, int depth, const int* cells, int count);

private:
    int Negamax(Bits own, Bits opponent, int depth, int alpha, int beta);
    bool OutOfTime();

    Clock::time_point deadline;
    long nodes = 0;
    bool stopped = false;
};

// Reading the clock at every node would cost more than the nodes themselves.
bool Searcher::OutOfTime()
{
    if (!stopped && (++nodes & 255) == 0 && Clock::now() >= deadline)
        stopped = true;
    return stopped;
}

RootResult Searcher::Root(Bits own, Bits opponent, int depth, const int* cells, int count)
{
    RootResult result;
    int alpha = -Infinity;
    for (int i = 0; i < count; ++i) {
        const Bits flips = Flips(own, opponent, cells[i]);
        const int score = -Negamax(opponent ^ flips, own | flips | Cell(cells[i]), depth - 1, -Infinity, -alpha);
        if (stopped)
            return result;
        if (score > alpha) {
            alpha = score;
            result.cell = cells[i];
        }
    }
    result.complete = true;
    return result;
}

int Searcher::Negamax(Bits own, Bits opponent, int depth, int alpha, int beta)
{
    if (OutOfTime())
        return 0;
    const Bits moves = LegalMoves(own, opponent);
    if (!moves) {
        if (!LegalMoves(opponent, own))
            return FinalScore(own, opponent);
        // A pass uses no depth: the opponent is sure to have a move.
        return -Negamax(opponent, own, depth, -beta, -alpha);
    }
    if (depth <= 0)
        return Evaluate(own, opponent, moves);
    int cells[64];
    const int count = OrderMoves(own, opponent, moves, cells, depth >= 3);
    int best = -Infinity;
    for (int i = 0; i < count && alpha < beta; ++i) {
        const Bits flips = Flips(own, opponent, cells[i]);
        const int score = -Negamax(opponent ^ flips, own | flips | Cell(cells[i]), depth - 1, -beta, -alpha);
        if (stopped)
            return 0;
        if (score > best)
            best = score;
        if (score > alpha)
            alpha = score;
    }
    return best;
}

void MoveToFront(int* cells, int count, int cell)
{
    for (int i = 0; i < count; ++i) {
        if (cells[i] != cell)
            continue;
        for (; i > 0; --i)
            cells[i] = cells[i - 1];
        cells[0] = cell;
        return;
    }
}

// Iterative deepening: each finished depth replaces the move in hand and puts
// it first for the next, deeper search; an unfinished depth is thrown away.
int Deepen(Bits own, Bits opponent, int* cells, int count, Clock::time_point deadline)
{
    Searcher searcher(deadline);
    const int empties = Count(~(own | opponent));
    int best = cells[0];
    for (int depth = 1; depth <= empties && Clock::now() < deadline; ++depth) {
        if (empties <= ExactEmpties && depth > ShallowDepth)
            depth = empties;
        const RootResult result = searcher.Root(own, opponent, depth, cells, count);
        if (!result.complete)
            break;
        best = result.cell;
        MoveToFront(cells, count, best);
    }
    return best;
}

// The last guard against a bug above: never answer with an illegal square,
// never pass while a move exists.
int Checked(const int* board, int square)
{
    if (square >= 1 && square <= 64 && IsLegalMove(board, square, 1))
        return square;
    for (int s = 1; s <= 64; ++s)
        if (IsLegalMove(board, s, 1))
            return s;
    return 0;
}

} // namespace

int ChooseMove(const int* board, std::chrono::milliseconds budget)
{
    const Clock::time_point deadline = Clock::now() + budget;
    Bits own = 0;
    Bits opponent = 0;
    for (int cell = 0; cell < 64; ++cell) {
        if (board[cell] == 1)
            own |= Cell(cell);
        else if (board[cell] == 2)
            opponent |= Cell(cell);
    }
    const Bits moves = LegalMoves(own, opponent);
    if (!moves)
        return Checked(board, 0);
    int cells[64];
    const int count = OrderMoves(own, opponent, moves, cells, true);
    const int cell = count == 1 ? cells[0] : Deepen(own, opponent, cells, count, deadline);
    return Checked(board, cell + 1);
}

} // namespace reference
