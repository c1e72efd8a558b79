#pragma once

// The sample engine: reads a position, picks a move, writes the answer.
// Boards are 64 cells in row-major order, top row first, holding 0 for an
// empty cell, 1 for a disc of the side to move and 2 for the opponent's.
// Squares are numbered 1..64 as in rules/Board.h; 0 means "no legal move".

#include <chrono>
#include <string>
#include <string_view>

// Reads the exchange format: eight lines of eight cells, "." empty, "1" the
// side to move, "0" the opponent, each line ended by CR LF or LF. Trailing
// blank lines are accepted; anything else is an error described in error.
bool ParseBoard(std::string_view text, int* board, std::string& error);
bool ReadPosition(const char* path, int* board, std::string& error);
bool WriteAnswer(const char* path, int move, std::string& error);

// Searches for at most about budget and returns a legal square, or 0 exactly
// when the side to move has no legal move.
int ChooseMove(const int* board, std::chrono::milliseconds budget);
