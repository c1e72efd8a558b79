#pragma once

// The search: alpha-beta (principal variation search) with a transposition
// table, moves ordered by the evaluation and by the opponent's mobility,
// iterative deepening under a deadline, and an exact endgame solver.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "Bits.h"
#include "Evaluator.h"

using Clock = std::chrono::steady_clock;

struct SearchLimits {
    Clock::time_point start = Clock::now();
    Clock::time_point deadline = Clock::time_point::max();
    // Deepest midgame search; the endgame is solved when at most
    // exactEmpties cells are empty (and time allows).
    int maxDepth = 60;
    int exactEmpties = 20;
};

struct SearchResult {
    int cell = -1; // -1: no legal move
    int score = 0; // in 1/ScoreUnit discs, the side to move's view
    int depth = 0;
    bool exact = false;
    std::uint64_t nodes = 0;
};

class Search {
public:
    explicit Search(const Evaluator& evaluator, int tableBits = 20);

    SearchResult Best(Bits own, Bits opponent, const SearchLimits& limits);
    // The final disc difference with best play by both sides (empty cells go
    // to the winner), from the side to move's view.
    int Solve(Bits own, Bits opponent);
    // The value of a search of fixed depth, in 1/ScoreUnit discs.
    int Value(Bits own, Bits opponent, int depth);
    void Clear();
    std::uint64_t Nodes() const { return nodes; }

private:
    struct Entry {
        Bits own;
        Bits opponent;
        std::int16_t lower;
        std::int16_t upper;
        std::int8_t depth;
        std::int8_t move;
    };
    struct FreeTable {
        void operator()(Entry* p) const { std::free(p); }
    };
    using Table = std::unique_ptr<Entry[], FreeTable>;

    int Mid(Bits own, Bits opponent, int depth, int alpha, int beta);
    int End(Bits own, Bits opponent, int alpha, int beta);
    int EndWindowed(Bits own, Bits opponent, int guess);
    int EndShallow(Bits own, Bits opponent, int alpha, int beta, int empties, bool passed);
    int RootMid(Bits own, Bits opponent, int depth, int* cells, int* scores, int count, int& best);
    int RootEnd(Bits own, Bits opponent, int* cells, int count, int guess, int& best);
    int OrderMid(Bits own, Bits opponent, Bits moves, int depth, int ttMove, int* cells);
    int OrderEnd(Bits own, Bits opponent, Bits moves, int ttMove, int* cells);
    Entry* Probe(Table& table, Bits own, Bits opponent);
    void Store(Entry* entry, Bits own, Bits opponent, int depth, int alpha, int beta, int best, int move);
    bool Stopped();

    const Evaluator& evaluator;
    Table midTable;
    Table endTable;
    std::uint64_t mask;
    std::uint64_t nodes = 0;
    Clock::time_point deadline = Clock::time_point::max();
    bool stopped = false;
};
