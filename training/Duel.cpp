// tavlon-duel: the current engine against the first sample engine, or against
// the current search with other weights and shapes (--against), in one
// process, from random openings with colours swapped; prints the score and
// the Elo difference with its 95% interval.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "Shapes.h"
#include "engine/Engine.h"
#include "engine/Search.h"
#include "engine/reference/Reference.h"
#include "rules/Board.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// wins, losses and draws are the current engine's results; faults counts faults by either engine;
// late and slowest time only the current engine's moves.
struct Tally {
    int wins = 0;
    int losses = 0;
    int draws = 0;
    int faults = 0;
    int late = 0;
    double slowest = 0;
};

// Plays up to plies random legal moves from the initial position, colours alternating. It stops
// early when the side to move has none, and the game then still starts with Black to move.
void RandomOpening(int* board, int plies, std::mt19937_64& random)
{
    SetInitialPosition(board);
    int colour = Black;
    for (int ply = 0; ply < plies; ++ply) {
        int moves[64];
        int count = 0;
        for (int square = 1; square <= 64; ++square)
            if (IsLegalMove(board, square, colour))
                moves[count++] = square;
        if (count == 0)
            break;
        // The seeded generator picks among the legal squares, so one seed always gives the same
        // openings.
        ApplyMove(board, moves[random() % count], colour);
        colour = 3 - colour;
    }
}

using Player = std::function<int(const int* board, milliseconds budget)>;

// The current search with its own evaluation, as the engine plays at full
// strength.
Player SearchWith(std::shared_ptr<const Evaluator> evaluator)
{
    auto search = std::make_shared<Search>(*evaluator);
    // The player holds the evaluator's shared pointer along with the search, keeping the evaluator
    // alive as long as the player exists.
    return [evaluator, search](const int* board, milliseconds budget) {
        SearchLimits limits;
        // The deadline is the budget after the limits' start, and depth and exact endgame come
        // from the strongest level.
        limits.deadline = limits.start + budget;
        const Strength strength = LevelStrength(MaxLevel);
        limits.maxDepth = strength.maxDepth;
        limits.exactEmpties = strength.exactEmpties;
        // Best gives a cell counted from 0; the + 1 turns it into the square 1..64 that PlayGame
        // expects.
        return search->Best(OwnDiscs(board), OpponentDiscs(board), limits).cell + 1;
    };
}

// Plays one game from the opening (Black to move); newIsBlack says which
// side the current engine plays. Returns the current engine's disc margin,
// or -64 for a fault.
int PlayGame(const int* opening, bool newIsBlack, milliseconds budget, const Player& other, Tally& tally)
{
    int board[64];
    std::copy(opening, opening + 64, board);
    int colour = Black;
    int passes = 0;
    while (passes < 2) {
        int own[64];
        for (int cell = 0; cell < 64; ++cell)
            own[cell] = board[cell] == Empty ? 0 : board[cell] == colour ? 1 : 2;
        const bool isNew = (colour == Black) == newIsBlack;
        const auto start = Clock::now();
        const int square = isNew ? ChooseMove(own, budget) : other(own, budget);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (isNew) {
            tally.slowest = std::max(tally.slowest, seconds);
            // A move counts as late only when it runs more than 0.1 s over budget; with --ms 100,
            // a move taking 0.25 s counts.
            if (seconds > budget.count() / 1000.0 + 0.1)
                ++tally.late;
        }
        const bool stuck = HasNoMove(own, 1);
        // An answer of 0 is a pass only when the mover truly has no move. A 0 with a move
        // available falls to the fault branch, since it is below 1.
        if (square == 0 && stuck) {
            ++passes;
        } else if (square < 1 || square > 64 || !IsLegalMove(own, square, 1)) {
            ++tally.faults;
            std::fprintf(stderr, "%s engine faulted with %d\n", isNew ? "current" : "other", square);
            // A fault ends the game at once as the largest possible loss for the side that
            // faulted.
            return isNew ? -64 : 64;
        } else {
            ApplyMove(board, square, colour);
            passes = 0;
        }
        // The colour changes after a pass too, so two passes in a row, one by each side, end the
        // game.
        colour = 3 - colour;
    }
    int margin = 0;
    for (int cell = 0; cell < 64; ++cell)
        margin += board[cell] == Empty ? 0 : (board[cell] == Black) == newIsBlack ? 1 : -1;
    return margin;
}

// Turns an expected score into an Elo difference on the logistic curve: 0.75 gives -400 *
// log10(1/3), about +190.8. The clamp keeps 0 and 1 finite, at roughly -1200 and +1200.
double Elo(double score)
{
    score = std::clamp(score, 1e-3, 1 - 1e-3);
    return -400 * std::log10(1 / score - 1);
}

} // namespace

int main(int argc, char** argv)
{
    int games = 400;
    int ms = 100;
    unsigned long seed = 1;
    double elo0 = 0;
    double elo1 = 300;
    std::string weights;
    std::string against;
    std::string againstShapes;
    // Options come in name and value pairs; an unknown name prints the usage, and a last word with
    // no value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--games")
            games = std::atoi(argv[i + 1]);
        else if (option == "--ms")
            ms = std::atoi(argv[i + 1]);
        else if (option == "--seed")
            seed = std::strtoul(argv[i + 1], nullptr, 10);
        else if (option == "--weights")
            weights = argv[i + 1];
        else if (option == "--elo0")
            elo0 = std::atof(argv[i + 1]);
        else if (option == "--elo1")
            elo1 = std::atof(argv[i + 1]);
        else if (option == "--against")
            against = argv[i + 1];
        else if (option == "--against-shapes")
            againstShapes = argv[i + 1];
        else {
            std::fprintf(stderr,
                "usage: tavlon-duel [--games N] [--ms M] [--seed S] [--weights FILE] [--elo0 E] [--elo1 E]\n"
                "                   [--against FILE [--against-shapes NAME,NAME...]]\n");
            return 1;
        }
    }
    std::string error;
    if (!LoadEvaluation(weights, error)) {
        std::fprintf(stderr, "tavlon-duel: %s\n", error.c_str());
        return 1;
    }
    // Without --against, the opponent is the first sample engine.
    Player other = [](const int* board, milliseconds budget) { return reference::ChooseMove(board, budget); };
    if (!against.empty()) {
        std::vector<Shape> shapes = StandardShapes();
        if (!againstShapes.empty() && !ShapesNamed(againstShapes, shapes, error)) {
            std::fprintf(stderr, "tavlon-duel: --against-shapes: %s\n", error.c_str());
            return 1;
        }
        // The opponent evaluates with its own pattern set built from the chosen shapes, and its
        // weights are read from the --against file.
        auto evaluator = std::make_shared<Evaluator>(std::make_shared<const PatternSet>(shapes));
        if (!evaluator->LoadFile(against, error)) {
            std::fprintf(stderr, "tavlon-duel: %s\n", error.c_str());
            return 1;
        }
        other = SearchWith(evaluator);
    }
    std::mt19937_64 random(seed);
    Tally tally;
    double sum = 0;
    double squares = 0;
    int played = 0;
    // Each opening is played twice with colours swapped, so games / 2 pairs are played and an odd
    // --games loses one game: 401 plays 400.
    for (int pair = 0; pair < games / 2; ++pair) {
        int opening[64];
        RandomOpening(opening, 8, random);
        for (bool newIsBlack : { true, false }) {
            const int margin = PlayGame(opening, newIsBlack, milliseconds(ms), other, tally);
            const double score = margin > 0 ? 1 : margin < 0 ? 0 : 0.5;
            (margin > 0 ? tally.wins : margin < 0 ? tally.losses : tally.draws)++;
            sum += score;
            squares += score * score;
            ++played;
        }
        const double mean = sum / played;
        // The variance of the per-game scores, floored at 1e-9 so that all-equal results, such as
        // every game won, never divide by zero.
        const double variance = std::max(1e-9, squares / played - mean * mean);
        // Half-width of the 95% interval of the mean score.
        const double margin = 1.96 * std::sqrt(variance / played);
        // s0 and s1 are the expected scores at elo0 and elo1; elo1 = 300 gives 1 / (1 + 10^-0.75),
        // about 0.849.
        const double s0 = 1 / (1 + std::pow(10, -elo0 / 400));
        const double s1 = 1 / (1 + std::pow(10, -elo1 / 400));
        // A normal approximation of the log-likelihood ratio for elo1 against elo0. It is printed
        // beside the bounds ln(0.05/0.95) and ln(0.95/0.05), about -2.94 and +2.94, but the loop
        // never stops on crossing them.
        const double llr = played * (s1 - s0) * (2 * mean - s0 - s1) / (2 * variance);
        std::printf("Score of current vs %s: %d - %d - %d  [%.3f] %d\n", against.empty() ? "reference" : "other",
            tally.wins, tally.losses, tally.draws, mean, played);
        // The full summary comes every tenth pair and after the last one, while the score line
        // comes after every pair.
        if (pair % 10 == 9 || pair + 1 == games / 2) {
            std::printf("Elo difference: %.1f +/- %.1f (%.1f .. %.1f), SPRT(%g, %g) LLR %.2f [%.2f, %.2f]\n", Elo(mean),
                (Elo(mean + margin) - Elo(mean - margin)) / 2, Elo(mean - margin), Elo(mean + margin), elo0, elo1, llr,
                std::log(0.05 / 0.95), std::log(0.95 / 0.05));
            std::printf("faults %d, moves over budget+0.1 s %d, slowest move %.3f s\n", tally.faults, tally.late,
                tally.slowest);
        }
        std::fflush(stdout);
    }
    return 0;
}
