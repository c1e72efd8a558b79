#pragma once

// The sample engine: reads a position, picks a move, writes the answer.
// Boards are 64 cells in row-major order, top row first, holding 0 for an
// empty cell, 1 for a disc of the side to move and 2 for the opponent's.
// Squares are numbered 1..64 as in rules/Board.h; 0 means "no legal move".

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "Bits.h"

// Reads the exchange format: eight lines of eight cells, "." empty, "1" the
// side to move, "0" the opponent, each line ended by CR LF or LF. Trailing
// blank lines are accepted; anything else is an error described in error.
bool ParseBoard(std::string_view text, int* board, std::string& error);
bool ReadPosition(const char* path, int* board, std::string& error);
bool WriteAnswer(const char* path, int move, std::string& error);

// How hard the engine tries: a time budget per move, the deepest midgame
// search, and from how many empty cells on it solves the endgame exactly.
struct Strength {
    std::chrono::milliseconds budget { 450 };
    int maxDepth = 60;
    int exactEmpties = 20;
};

constexpr int MinLevel = 1;
constexpr int MaxLevel = 10;
// Level 10 is the full strength at the default budget; level 1 looks one move
// ahead.
Strength LevelStrength(int level);

// What the command line asks for: the strength, the protocol, and an
// optional weights file to use instead of the built-in one.
struct EngineOptions {
    Strength strength;
    bool nboard = false;
    std::string weightsPath;
    bool help = false;
};
bool ParseOptions(const std::vector<std::string>& arguments, EngineOptions& options, std::string& error);
extern const char* const EngineUsage;

// Loads the evaluation the engine plays with: the built-in weights, or the
// file at path when it is not empty. Fails with a clear error on a file of the
// wrong size or version.
bool LoadEvaluation(const std::string& path, std::string& error);

Bits OwnDiscs(const int* board);
Bits OpponentDiscs(const int* board);

// Searches for at most about the strength's budget and returns a legal
// square, or 0 exactly when the side to move has no legal move.
int ChooseMove(const int* board, const Strength& strength);
// The same with the budget counted from start, such as the moment the
// program started, so that loading the evaluation takes no extra time.
int ChooseMove(const int* board, const Strength& strength, std::chrono::steady_clock::time_point start);
int ChooseMove(const int* board, std::chrono::milliseconds budget);
