/*
 * Checks the board rules through a plain interface on a 64-int array, where squares are numbered 1
 * to 64 row by row from the top left, so square s lives at index s - 1. Boards come either from
 * the start position or from eight text rows. Legal squares are listed in ascending order so they
 * can be compared with literal vectors. The tests cover square numbering, the start position,
 * colour swapping, legality, flipping along each direction, and detecting a side that has no move.
 */
#include <algorithm>
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "rules/Board.h"

namespace {

using Cells = std::array<int, 64>;

Cells Initial()
{
    Cells board {};
    SetInitialPosition(board.data());
    return board;
}

// Builds a board from eight rows of ".", "B" and "W".
Cells Parse(const std::array<const char*, 8>& rows)
{
    // Any character other than B or W, the '*' move marker included, becomes Empty, and each row
    // must hold at least eight characters.
    Cells board {};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            board[r * 8 + c] = rows[r][c] == 'B' ? Black : rows[r][c] == 'W' ? White : Empty;
    return board;
}

std::vector<int> LegalSquares(const Cells& board, int colour)
{
    std::vector<int> squares;
    // Squares run from 1 to 64, not 0 to 63, and scanning upward yields a sorted list.
    for (int square = 1; square <= 64; ++square)
        if (IsLegalMove(board.data(), square, colour))
            squares.push_back(square);
    return squares;
}

TEST(Board, SquaresNumberRowsFromTheTopLeft)
{
    const struct {
        int square, row, column;
    } cases[] = { { 1, 0, 0 }, { 8, 0, 7 }, { 9, 1, 0 }, { 57, 7, 0 }, { 64, 7, 7 } };
    for (const auto& c : cases) {
        Cells board {};
        // Only one square is set on an empty board, so the count check below proves no other cell
        // changed; square 9, for example, must land on index 8, row 1 column 0.
        SetCell(board.data(), c.square, White);
        EXPECT_EQ(board[c.row * 8 + c.column], White) << "square " << c.square;
        EXPECT_EQ(std::count(board.begin(), board.end(), White), 1);
    }
}

TEST(Board, InitialPosition)
{
    const Cells expected
        = Parse({ "........", "........", "........", "...BW...", "...WB...", "........", "........", "........" });
    EXPECT_EQ(Initial(), expected);
}

TEST(Board, SwapColoursExchangesDiscsAndTwiceRestores)
{
    Cells board = Initial();
    SwapColours(board.data());
    // The four centre discs at indices 27, 28, 35 and 36 change colour while the 60 empty cells
    // stay empty, and a second swap must give back the start exactly.
    EXPECT_EQ(board[27], White);
    EXPECT_EQ(board[36], White);
    EXPECT_EQ(board[28], Black);
    EXPECT_EQ(board[35], Black);
    EXPECT_EQ(std::count(board.begin(), board.end(), Empty), 60);
    SwapColours(board.data());
    EXPECT_EQ(board, Initial());
}

TEST(MoveRules, LegalSquaresInTheInitialPosition)
{
    // Square 21 is index 20, row 2 column 4: below it the White disc at index 28 is closed by
    // Black at index 36, so Black may play there.
    EXPECT_EQ(LegalSquares(Initial(), Black), (std::vector<int> { 21, 30, 35, 44 }));
    EXPECT_EQ(LegalSquares(Initial(), White), (std::vector<int> { 20, 27, 38, 45 }));
}

TEST(MoveRules, OpeningMoveFlipsOneDisc)
{
    Cells board = Initial();
    // Black on square 21 turns the White disc at index 28, which leaves four Black discs and one
    // White.
    EXPECT_TRUE(MakeMove(board.data(), 21, Black));
    Cells expected = Initial();
    expected[20] = Black;
    expected[28] = Black;
    EXPECT_EQ(board, expected);
    EXPECT_EQ(std::count(board.begin(), board.end(), Black), 4);
    EXPECT_EQ(std::count(board.begin(), board.end(), White), 1);
}

TEST(MoveRules, OccupiedSquareIsNeverLegalAndUnchanged)
{
    for (int square : { 28, 29, 36, 37 }) {
        Cells board = Initial();
        EXPECT_FALSE(IsLegalMove(board.data(), square, Black));
        EXPECT_FALSE(IsLegalMove(board.data(), square, White));
        // A move onto any of the four centre squares is refused and leaves the board as it was.
        EXPECT_FALSE(ApplyMove(board.data(), square, Black));
        EXPECT_EQ(board, Initial());
    }
}

TEST(MoveRules, RefusedMoveLeavesItsDiscAndNothingElse)
{
    Cells board = Initial();
    // Square 1 brackets nothing, so ApplyMove returns false, yet its Black disc still stands at
    // index 0: a refusal here means only that no disc was flipped.
    EXPECT_FALSE(ApplyMove(board.data(), 1, Black));
    Cells expected = Initial();
    expected[0] = Black;
    EXPECT_EQ(board, expected);
}

// Each case plays Black at the square marked "*" and compares the board.
struct MoveCase {
    const char* name;
    std::array<const char*, 8> before;
    std::array<const char*, 8> after;
    // This is what both IsLegalMove and ApplyMove must return, while after still shows the Black
    // disc on the marked square even when it is false.
    bool flipped;
};

class MoveCases : public testing::TestWithParam<MoveCase> { };

TEST_P(MoveCases, FlipsExactlyTheBracketedLines)
{
    const MoveCase& c = GetParam();
    Cells board {};
    int square = 0;
    for (int r = 0; r < 8; ++r)
        for (int col = 0; col < 8; ++col) {
            // The '*' cell is read as Empty by the ternary below and its 1-based square is kept,
            // and the assertion stops the case if the rows hold no marker.
            const char cell = c.before[r][col];
            board[r * 8 + col] = cell == 'B' ? Black : cell == 'W' ? White : Empty;
            if (cell == '*')
                square = r * 8 + col + 1;
        }
    ASSERT_NE(square, 0);
    // Legality is checked first, on the unchanged board, because ApplyMove writes into it.
    EXPECT_EQ(IsLegalMove(board.data(), square, Black), c.flipped);
    EXPECT_EQ(ApplyMove(board.data(), square, Black), c.flipped);
    EXPECT_EQ(board, Parse(c.after));
}

// A White line running to the edge, one ending in an empty cell, and a Black disc next to the
// marker each flip nothing. Of two White lines leaving the corner, only the one closed by Black at
// column 3 turns, and the last case flips six discs along the main diagonal.
INSTANTIATE_TEST_SUITE_P(Lines, MoveCases,
    testing::Values(
        MoveCase { "AllEightDirections",
            { "B..B..B.", ".W.W.W..", "..WWW...", "BWW*WWB.", "..WWW...", ".W.W.W..", "B..B..B.", "........" },
            { "B..B..B.", ".B.B.B..", "..BBB...", "BBBBBBB.", "..BBB...", ".B.B.B..", "B..B..B.", "........" }, true },
        MoveCase { "LineRunningOffTheBoardFlipsNothing",
            { "*WWWWWWW", "........", "........", "........", "........", "........", "........", "........" },
            { "BWWWWWWW", "........", "........", "........", "........", "........", "........", "........" }, false },
        MoveCase { "LineEndingInAnEmptyCellFlipsNothing",
            { "*WW.B...", "........", "........", "........", "........", "........", "........", "........" },
            { "BWW.B...", "........", "........", "........", "........", "........", "........", "........" }, false },
        MoveCase { "OwnDiscNextToTheSquareBracketsNothing",
            { "*BW.....", "B.......", "W.......", "........", "........", "........", "........", "........" },
            { "BBW.....", "B.......", "W.......", "........", "........", "........", "........", "........" }, false },
        MoveCase { "OnlyTheBracketedOfTwoLinesFlips",
            { "*WWB....", "W.......", "W.......", "........", "........", "........", "........", "........" },
            { "BBBB....", "W.......", "W.......", "........", "........", "........", "........", "........" }, true },
        MoveCase { "LongestLineAcrossTheBoard",
            { "*.......", ".W......", "..W.....", "...W....", "....W...", ".....W..", "......W.", ".......B" },
            { "B.......", ".B......", "..B.....", "...B....", "....B...", ".....B..", "......B.", ".......B" }, true }),
    [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST(MoveRules, HasNoMove)
{
    // The start position gives each side a move.
    EXPECT_FALSE(HasNoMove(Initial().data(), Black));
    EXPECT_FALSE(HasNoMove(Initial().data(), White));
    const Cells blackOnly
        = Parse({ "BBBB....", "B.......", "........", "...B....", "........", "........", "........", ".......B" });
    // With no White disc on the board, neither side can bracket anything, so both have no move.
    EXPECT_TRUE(HasNoMove(blackOnly.data(), Black));
    EXPECT_TRUE(HasNoMove(blackOnly.data(), White));
    // White has one legal square, Black none.
    const Cells lastSquare
        = Parse({ "........", "........", "........", "........", "........", "........", ".......B", ".......W" });
    // White plays at index 47 over the Black disc at 55 onto its own at 63, while Black finds
    // nothing beyond the White disc in the corner.
    EXPECT_TRUE(HasNoMove(lastSquare.data(), Black));
    EXPECT_FALSE(HasNoMove(lastSquare.data(), White));
}

} // namespace
