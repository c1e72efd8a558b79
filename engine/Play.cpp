/*
 * Links the callers' board codes (0 empty, 1 side to move, 2 opponent) to the search, through one
 * process-wide Evaluator and Search built on first use. ChooseMove converts the board to bitboards
 * and loads the built-in weights if no load has succeeded. It then fills SearchLimits from a
 * Strength and passes the searched cell through Checked. Checked returns a square 1..64, or 0 when
 * there is no legal move.
 */
#include <algorithm>
#include <memory>

#include "Engine.h"
#include "Search.h"
#include "rules/Board.h"

extern "C" const unsigned char tavlon_weights_begin[];
extern "C" const unsigned char tavlon_weights_end[];

namespace {

Evaluator& PlayingEvaluator()
{
    static Evaluator evaluator;
    return evaluator;
}

// Set by LoadEvaluation; ChooseMove tries the built-in weights whenever it is false.
bool loaded = false;

Search& PlayingSearch()
{
    static Search search(PlayingEvaluator());
    return search;
}

// The last guard against a bug above: never answer with an illegal square,
// never pass while a move exists.
int Checked(const int* board, int square)
{
    // A result outside 1..64 or an illegal one falls back to the lowest legal square, so 0 comes
    // back only when the side to move must pass.
    if (square >= 1 && square <= 64 && IsLegalMove(board, square, 1))
        return square;
    for (int s = 1; s <= 64; ++s)
        if (IsLegalMove(board, s, 1))
            return s;
    return 0;
}

} // namespace

bool Evaluator::LoadBuiltIn(std::string& error)
{
    if (!Load(tavlon_weights_begin, std::size_t(tavlon_weights_end - tavlon_weights_begin), error)) {
        error = "built-in weights: " + error;
        return false;
    }
    return true;
}

bool LoadEvaluation(const std::string& path, std::string& error)
{
    Evaluator& evaluator = PlayingEvaluator();
    loaded = path.empty() ? evaluator.LoadBuiltIn(error) : evaluator.LoadFile(path, error);
    return loaded;
}

Strength LevelStrength(int level)
{
    // Budget in milliseconds, midgame depth, exact from this many empties.
    static const Strength levels[MaxLevel] = {
        { std::chrono::milliseconds(10), 1, 4 },
        { std::chrono::milliseconds(20), 2, 6 },
        { std::chrono::milliseconds(30), 3, 8 },
        { std::chrono::milliseconds(50), 4, 10 },
        { std::chrono::milliseconds(80), 5, 12 },
        { std::chrono::milliseconds(120), 6, 14 },
        { std::chrono::milliseconds(180), 8, 16 },
        { std::chrono::milliseconds(250), 10, 18 },
        { std::chrono::milliseconds(350), 14, 20 },
        { std::chrono::milliseconds(450), 60, 20 },
    };
    // Out-of-range levels take the nearest one: 0 uses level 1, and 12 uses level 10.
    return levels[std::clamp(level, MinLevel, MaxLevel) - 1];
}

Bits OwnDiscs(const int* board)
{
    Bits own = 0;
    for (int cell = 0; cell < 64; ++cell)
        own |= Bits(board[cell] == 1) << cell;
    return own;
}

Bits OpponentDiscs(const int* board)
{
    Bits opponent = 0;
    for (int cell = 0; cell < 64; ++cell)
        opponent |= Bits(board[cell] == 2) << cell;
    return opponent;
}

int ChooseMove(const int* board, const Strength& strength)
{
    return ChooseMove(board, strength, Clock::now());
}

int ChooseMove(const int* board, const Strength& strength, Clock::time_point start)
{
    SearchLimits limits;
    limits.start = start;
    // A start passed in by the caller lets time already spent before this call count against the
    // budget.
    limits.deadline = limits.start + strength.budget;
    limits.maxDepth = strength.maxDepth;
    limits.exactEmpties = strength.exactEmpties;
    std::string error;
    // With no weights there is no search: Checked(board, 0) answers with the lowest legal square.
    if (!loaded && !LoadEvaluation("", error))
        return Checked(board, 0);
    const SearchResult result = PlayingSearch().Best(OwnDiscs(board), OpponentDiscs(board), limits);
    // The search numbers cells 0..63, while squares run 1..64.
    return Checked(board, result.cell + 1);
}

int ChooseMove(const int* board, std::chrono::milliseconds budget)
{
    Strength strength = LevelStrength(MaxLevel);
    strength.budget = budget;
    return ChooseMove(board, strength);
}
