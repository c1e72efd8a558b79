#include "Board.h"

const int DirectionRowSteps[8] = { 0, 1, 1, 1, 0, -1, -1, -1 };
const int DirectionColumnSteps[8] = { 1, 1, 0, -1, -1, -1, 0, 1 };

namespace {

bool OnBoard(int row, int column)
{
    return row >= 0 && row < 8 && column >= 0 && column < 8;
}

// Walks from the neighbour of (row, column) over the opponent's discs. Returns
// true when the walk ends on one of colour's own discs after passing at least
// one opponent disc; the anchor is then left in anchorRow, anchorColumn.
bool Brackets(const int* board, int row, int column, int direction, int colour, int& anchorRow, int& anchorColumn)
{
    const int dr = DirectionRowSteps[direction];
    const int dc = DirectionColumnSteps[direction];
    const int neighbourRow = row + dr;
    const int neighbourColumn = column + dc;
    int r = neighbourRow;
    int c = neighbourColumn;
    while (OnBoard(r, c) && board[r * 8 + c] == 3 - colour) {
        r += dr;
        c += dc;
    }
    if (!OnBoard(r, c) || (r == neighbourRow && c == neighbourColumn) || board[r * 8 + c] != colour)
        return false;
    anchorRow = r;
    anchorColumn = c;
    return true;
}

} // namespace

void SetCell(int* board, int square, int value)
{
    board[square - 1] = value;
}

void SwapColours(int* board)
{
    for (int i = 0; i < 64; ++i)
        board[i] = (3 - board[i]) % 3;
}

void SetInitialPosition(int* board)
{
    for (int square = 1; square <= 64; ++square)
        SetCell(board, square, Empty);
    SetCell(board, 28, Black);
    SetCell(board, 37, Black);
    SetCell(board, 29, White);
    SetCell(board, 36, White);
}

bool IsLegalMove(const int* board, int square, int colour)
{
    if (board[square - 1] != Empty)
        return false;
    const int row = (square - 1) / 8;
    const int column = (square - 1) % 8;
    int anchorRow = 0;
    int anchorColumn = 0;
    for (int direction = 0; direction < 8; ++direction)
        if (Brackets(board, row, column, direction, colour, anchorRow, anchorColumn))
            return true;
    return false;
}

// A move that brackets nothing still leaves its disc on the square; the
// referee shows that refused disc on the final board.
bool ApplyMove(int* board, int square, int colour)
{
    if (board[square - 1] != Empty)
        return false;
    board[square - 1] = colour;
    const int row = (square - 1) / 8;
    const int column = (square - 1) % 8;
    bool flipped = false;
    for (int direction = 0; direction < 8; ++direction) {
        int r = 0;
        int c = 0;
        if (!Brackets(board, row, column, direction, colour, r, c))
            continue;
        flipped = true;
        do {
            r -= DirectionRowSteps[direction];
            c -= DirectionColumnSteps[direction];
            board[r * 8 + c] = colour;
        } while (r != row + DirectionRowSteps[direction] || c != column + DirectionColumnSteps[direction]);
    }
    return flipped;
}

bool MakeMove(int* board, int square, int colour)
{
    return ApplyMove(board, square, colour);
}

bool HasNoMove(const int* board, int colour)
{
    for (int square = 1; square <= 64; ++square)
        if (IsLegalMove(board, square, colour))
            return false;
    return true;
}
