#pragma once

// The board is 64 cells in row-major order, row 0 at the top. A square number
// 1..64 names a cell: row (n - 1) / 8, column (n - 1) % 8.

constexpr int Empty = 0;
constexpr int Black = 1;
constexpr int White = 2;

// Row and column steps of the eight lines a move can bracket, scanned in this
// order: right, down-right, down, down-left, left, up-left, up, up-right.
extern const int DirectionRowSteps[8];
extern const int DirectionColumnSteps[8];

void SetCell(int* board, int square, int value);
void SwapColours(int* board);
void SetInitialPosition(int* board);

bool IsLegalMove(const int* board, int square, int colour);
bool ApplyMove(int* board, int square, int colour);
bool MakeMove(int* board, int square, int colour);
bool HasNoMove(const int* board, int colour);
