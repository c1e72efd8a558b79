/*
 * Tests the engine library and the engine program. They cover parsing a position from text,
 * checking the bitboard move generator against the rules library over random games, and
 * ChooseMove's legality, passes, corner choice and exact endgames. The built program is also run
 * in a temporary folder, where it reads tavlon.in and must write a legal move to tavlon.out. Board
 * holds the 64 cells that ParseBoard fills, and Rows is the eight text rows a position is written
 * as.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/Bits.h"
#include "engine/Engine.h"
#include "rules/Board.h"

namespace {

using std::chrono::milliseconds;
using Rows = std::array<const char*, 8>;

struct Board {
    // Zero-initialised, so a board the parser never filled reads as all zero.
    int cells[64] = {};
};

std::string Join(const Rows& rows, const char* lineEnd)
{
    // Every row is followed by lineEnd, the last row included.
    std::string text;
    for (const char* row : rows)
        text += std::string(row) + lineEnd;
    return text;
}

Board FromRows(const Rows& rows)
{
    Board board;
    std::string error;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(ParseBoard(Join(rows, "\n"), board.cells, error)) << error;
    return board;
}

// The test that compares every cell checks that these rows read back as SetInitialPosition.
const Rows Opening = { "........", "........", "........", "...10...", "...01...", "........", "........", "........" };

// ---- Reading the position ----

TEST(ParseBoard, ReadsCellsWithEitherLineEnd)
{
    for (const char* lineEnd : { "\r\n", "\n" }) {
        Board board;
        std::string error;
        ASSERT_TRUE(ParseBoard(Join(Opening, lineEnd), board.cells, error)) << error;
        Board expected;
        SetInitialPosition(expected.cells);
        for (int cell = 0; cell < 64; ++cell)
            EXPECT_EQ(board.cells[cell], expected.cells[cell]) << "cell " << cell;
    }
}

TEST(ParseBoard, AcceptsMissingLastLineEndAndTrailingBlankLines)
{
    const std::string rows = Join(Opening, "\r\n");
    // Three variants: the final CRLF removed (size - 2), one CRLF too many, and a trailing "\n \n"
    // with a line holding only a space.
    for (const std::string& text : { rows.substr(0, rows.size() - 2), rows + "\r\n", rows + "\n \n" }) {
        Board board;
        std::string error;
        EXPECT_TRUE(ParseBoard(text, board.cells, error)) << error;
    }
}

TEST(ParseBoard, RejectsMalformedPositions)
{
    const std::string good = Join(Opening, "\r\n");
    // A row plus CRLF is 10 characters, so 7 * 10 keeps exactly seven rows. good.substr(8) drops
    // the first row's cells but keeps its CRLF, so a prefix replaces row one.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        { "empty file", "" },
        { "seven rows", good.substr(0, 7 * 10) },
        { "short row", "......." + good.substr(8) },
        { "long row", "........." + good.substr(8) },
        { "unknown cell", "..x....." + good.substr(8) },
        { "colour number instead of 0/1", "..2....." + good.substr(8) },
        { "ninth row", good + "........\r\n" },
        { "lone CR line ends", Join(Opening, "\r") },
    };
    for (const auto& c : cases) {
        Board board;
        std::string error;
        EXPECT_FALSE(ParseBoard(c.text, board.cells, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(ReadPosition, RejectsMissingFile)
{
    Board board;
    std::string error;
    EXPECT_FALSE(ReadPosition("/nonexistent/tavlon.in", board.cells, error));
    EXPECT_FALSE(error.empty());
}

// ---- Choosing a move ----

// The search's own move generation against the rules library, over random
// games: the same legal squares, and the same discs flipped.
TEST(Bitboards, AgreeWithRules)
{
    // A fixed seed makes the 200 random games the same on every run.
    unsigned seed = 2024;
    for (int game = 0; game < 200; ++game) {
        Board board;
        SetInitialPosition(board.cells);
        // Play goes on while either side has a move. The colour flips even when the side to move
        // has none, which is a pass.
        for (int colour = Black; !HasNoMove(board.cells, colour) || !HasNoMove(board.cells, 3 - colour);
             colour = 3 - colour) {
            Bits own = 0;
            Bits opponent = 0;
            for (int cell = 0; cell < 64; ++cell) {
                // Cell c is bit c, so square s (1..64) is bit s - 1.
                own |= Bits(board.cells[cell] == colour) << cell;
                opponent |= Bits(board.cells[cell] == 3 - colour) << cell;
            }
            const Bits moves = LegalMoves(own, opponent);
            for (int square = 1; square <= 64; ++square)
                ASSERT_EQ(IsLegalMove(board.cells, square, colour), bool(moves >> (square - 1) & 1)) << square;
            if (!moves)
                continue;
            int cell = 0;
            // A linear congruential step that uses the higher bits, repeated until it lands on a
            // legal move. This ends because moves is nonzero here.
            do {
                seed = seed * 1103515245 + 12345;
                cell = int(seed >> 16) % 64;
            } while (!(moves >> cell & 1));
            const Bits flips = Flips(own, opponent, cell);
            ApplyMove(board.cells, cell + 1, colour);
            for (int c = 0; c < 64; ++c)
                ASSERT_EQ(board.cells[c] == colour, bool((own | flips | Bits(1) << cell) >> c & 1)) << c;
        }
    }
}

// Whole games from the opening at a tiny budget; a few random first moves make
// the games differ. Every answer must be legal, and 0 exactly when stuck.
TEST(ChooseMove, PlaysOnlyLegalMovesThroughWholeGames)
{
    unsigned seed = 12345;
    for (int game = 0; game < 4; ++game) {
        Board board;
        SetInitialPosition(board.cells);
        int colour = Black;
        int passes = 0;
        // A game ends after two passes in a row.
        for (int turn = 0; passes < 2; ++turn) {
            Board own = board;
            // The engine always moves as colour 1, so on White's turns it gets a colour-swapped
            // copy of the board.
            if (colour == White)
                SwapColours(own.cells);
            int square = ChooseMove(own.cells, milliseconds(2));
            if (HasNoMove(own.cells, 1)) {
                ASSERT_EQ(square, 0) << "game " << game << " turn " << turn;
                ++passes;
            } else {
                ASSERT_TRUE(square >= 1 && square <= 64 && IsLegalMove(own.cells, square, 1))
                    << "game " << game << " turn " << turn << " square " << square;
                // On the first four turns, a random legal move replaces the engine's choice, so
                // the four games differ.
                if (turn < 4) {
                    do {
                        seed = seed * 1103515245 + 12345;
                        square = int(seed >> 16) % 64 + 1;
                    } while (!IsLegalMove(own.cells, square, 1));
                }
                // The move is applied to the real board with the real colour, not to the swapped
                // copy.
                ApplyMove(board.cells, square, colour);
                passes = 0;
            }
            colour = 3 - colour;
        }
    }
}

TEST(ChooseMove, PassesOnlyWithoutLegalMove)
{
    // Squares count 1..64 row by row from the top-left, and 0 means a pass.
    const struct {
        const char* what;
        Rows rows;
        int expected;
    } cases[] = {
        { "no move, the opponent has one",
            { "01......", "........", "........", "........", "........", "........", "........", "........" }, 0 },
        { "game over",
            { "11111111", "11111111", "11111111", "11111111", "00000000", "00000000", "00000000", "00000000" }, 0 },
        { "a single move",
            { "10......", "........", "........", "........", "........", "........", "........", "........" }, 3 },
        { "a single move in the last cell",
            { "11111111", "11111111", "11111111", "11111111", "00000000", "00000000", "00000000", "0000000." }, 64 },
    };
    for (const auto& c : cases) {
        const Board board = FromRows(c.rows);
        EXPECT_EQ(ChooseMove(board.cells, milliseconds(20)), c.expected) << c.what;
    }
}

TEST(ChooseMove, TakesOfferedCorner)
{
    // Both sides can take the top-left corner, we along the top row and the
    // opponent down the left column, so it must be taken now.
    const Board board
        = FromRows({ ".01.....", "1.......", "0.......", "...10...", "...01...", "........", "........", "........" });
    // Square 1 is the top-left corner.
    EXPECT_EQ(ChooseMove(board.cells, milliseconds(100)), 1);
}

TEST(ChooseMove, SolvesEndgameExactly)
{
    // Six empties; exactly one move wins, and it is neither the move that
    // flips most discs nor a corner. In the last two a side runs out of moves
    // on the way, so the search must pass rather than end the game there.
    const struct {
        Rows rows;
        int winning;
    } cases[] = {
        { { "0.0.0001", "11000011", ".1010110", "00001110", "00011010", "00001010", "00.1011.", "0000001." }, 51 },
        { { "0...0011", "0000.110", "00011110", "10110110", "10011000", "101101.0", "11111111", "11.10000" }, 47 },
        { { ".1111111", "1.010011", "10000001", "10011000", "10001100", "00000000", "1.000000", ".0.000.0" }, 50 },
    };
    for (const auto& c : cases) {
        const Board board = FromRows(c.rows);
        EXPECT_EQ(ChooseMove(board.cells, milliseconds(200)), c.winning);
    }
}

// ---- The program ----

class EngineProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp makes a unique folder for each test, and TearDown removes it.
        std::string pattern = (std::filesystem::temp_directory_path() / "engine-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    void WriteInput(const std::string& text) { std::ofstream(folder / "tavlon.in", std::ios::binary) << text; }

    // Runs the engine in the folder, as the referee does; returns its exit code.
    int Run()
    {
        // The engine reads and writes its files in the working folder, hence the cd.
        // ENGINE_PROGRAM is a string literal joined at compile time, stdin is empty and stderr is
        // discarded.
        const std::string command = "cd '" + folder.string() + "' && '" ENGINE_PROGRAM "' </dev/null 2>/dev/null";
        const int status = std::system(command.c_str());
        // -1 when the program did not exit normally, for example when a signal ended it.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path folder;
};

TEST_F(EngineProgram, AnswersLegalMoveInFile)
{
    WriteInput(Join(Opening, "\r\n"));
    ASSERT_EQ(Run(), 0);
    std::ifstream file(folder / "tavlon.out", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const int square = std::atoi(text.str().c_str());
    // Rebuilding the text from atoi's value requires exactly a plain number followed by CRLF, with
    // no padding, leading zeros or extra text.
    EXPECT_EQ(text.str(), std::to_string(square) + "\r\n");
    Board board;
    SetInitialPosition(board.cells);
    // Black moves first from the opening position.
    EXPECT_TRUE(square >= 1 && square <= 64 && IsLegalMove(board.cells, square, Black)) << square;
}

TEST_F(EngineProgram, BadInputFailsWithoutAnswer)
{
    // A truncated position, then no position at all.
    const char* const inputs[] = { "........\r\n...10...\r\n", nullptr };
    for (const char* input : inputs) {
        // Removing the input before each run means the nullptr case really runs with no tavlon.in.
        std::filesystem::remove(folder / "tavlon.in");
        if (input)
            WriteInput(input);
        EXPECT_NE(Run(), 0);
        // A failed run must leave no tavlon.out behind.
        EXPECT_FALSE(std::filesystem::exists(folder / "tavlon.out"));
    }
}

} // namespace
