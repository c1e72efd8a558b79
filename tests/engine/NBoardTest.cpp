/*
 * Drives NBoardSession through Handle one line at a time and checks what it writes back, and also
 * runs the built program over a pipe in --nboard mode. Answers feeds lines to a session and splits
 * its output into lines, so each test states an exchange as two lists of strings. Board checks
 * replay GameMoves with MakeMove from the start and compare the result with session.Cells(). Move
 * answers are checked with IsLegalMove.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "engine/NBoard.h"
#include "rules/Board.h"

namespace {

// The usual start, then eight moves: Black to move.
const std::string Game = "(;GM[Othello]PC[here]DT[2014-02-21 20:52:27 GMT]PB[a]PW[b]RE[?]TI[15:00]TY[8]"
                         "BO[8 ---------------------------O*------*O--------------------------- *]"
                         "B[F5]W[F6]B[D3//1.5]W[C5]B[E6]W[F7]B[E7]W[F4];)";
// Lists Game's moves in order so the game can be replayed apart from the session's parser; the
// list drops the "//1.5" suffix that D3 carries in Game.
const char* const GameMoves[] = { "F5", "F6", "D3", "C5", "E6", "F7", "E7", "F4" };

// Every line is handled before any output is read, so the answers to all lines come back together
// and in order, and lines with no answer add nothing.
std::vector<std::string> Answers(NBoardSession& session, const std::vector<std::string>& lines)
{
    std::ostringstream out;
    for (const std::string& line : lines)
        session.Handle(line, out);
    std::vector<std::string> answers;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);)
        answers.push_back(line);
    return answers;
}

Strength Quick()
{
    // The 20 ms budget keeps each go short, while the other Strength fields keep their defaults.
    Strength strength;
    strength.budget = std::chrono::milliseconds(20);
    return strength;
}

TEST(NBoard, AnswersHandshakeAndPing)
{
    NBoardSession session(Quick());
    // Only nboard, ping and learn produce answers; the set commands and an unknown line are taken
    // silently.
    EXPECT_EQ(Answers(session, { "nboard 2", "set depth 8", "set contempt 0", "ping 7", "learn", "bogus line" }),
        (std::vector<std::string> { "set myname Tavlon", "pong 7", "learned" }));
}

TEST(NBoard, SetGameReplaysTheMovesFromTheBoard)
{
    NBoardSession session(Quick());
    Answers(session, { "nboard 2", "set game " + Game });
    // Indices 27 and 36 hold the white pair and 28 and 35 the black pair, matching the O and *
    // positions in Game's BO string.
    int cells[64] = {};
    cells[27] = cells[36] = White;
    cells[28] = cells[35] = Black;
    int colour = Black;
    for (const char* move : GameMoves) {
        ASSERT_TRUE(MakeMove(cells, SquareFromName(move), colour)) << move;
        // The expression 3 - colour switches sides, which relies on Black and White adding up to
        // 3.
        colour = 3 - colour;
    }
    // Eight moves from Black's start return the turn to Black.
    EXPECT_EQ(session.ToMove(), Black);
    EXPECT_TRUE(std::equal(cells, cells + 64, session.Cells()));
}

TEST(NBoard, GoAnswersALegalMoveWithoutPlayingIt)
{
    NBoardSession session(Quick());
    const auto answers = Answers(session, { "nboard 2", "set depth 6", "set game " + Game, "go" });
    // Exactly two answers are expected: one to the nboard 2 handshake and one to go.
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_EQ(answers[1].substr(0, 4), "=== ");
    const int square = SquareFromName(answers[1].substr(4));
    EXPECT_TRUE(square && IsLegalMove(session.Cells(), square, Black)) << answers[1];
    EXPECT_EQ(session.ToMove(), Black);
    // The move line carries evaluation and time fields after slashes, and only this line, not go,
    // changes the side to move.
    Answers(session, { "move " + answers[1].substr(4) + "/0.5/0.1" });
    EXPECT_EQ(session.ToMove(), White);
}

TEST(NBoard, GoPassesOnlyWhenThereIsNoMove)
{
    // Black to move with no move: its only disc is beyond White's on the edge.
    const std::string stuck = "(;GM[Othello]BO[8 O*------ -------- -------- -------- "
                              "-------- -------- -------- -------- *];)";
    NBoardSession session(Quick());
    // On an empty board apart from A1 and B1, go must answer the pass PA. After "move PA", White
    // can capture at C1, so go then answers with a move.
    EXPECT_EQ(Answers(session, { "set game " + stuck, "go" }), (std::vector<std::string> { "=== PA" }));
    EXPECT_EQ(Answers(session, { "move PA", "go" }).back().substr(0, 4), "=== ");
}

TEST(NBoard, IgnoresIllegalMovesAndBrokenGames)
{
    NBoardSession session(Quick());
    Answers(session, { "set game " + Game });
    int before[64];
    std::copy(session.Cells(), session.Cells() + 64, before);
    // Not empty, a pass with a move in hand, no such square, no board at all,
    // a game with an illegal move.
    Answers(session, { "move F5", "move PA", "move J9", "set game (;GM[Othello]B[F5];)",
                         "set game (;BO[8 ---------------------------O*------*O--------------------------- *]B[A1];)" });
    // Each of those lines is refused, so the board and the side to move stay as the good game left
    // them.
    EXPECT_TRUE(std::equal(before, before + 64, session.Cells()));
    EXPECT_EQ(session.ToMove(), Black);
}

TEST(NBoard, SquareNamesRoundTrip)
{
    // Names are case-insensitive and count row by row from a1 = 1, so f5 gives (5 − 1) × 8 + 6 =
    // 38, while a column past h or row 0 gives 0.
    EXPECT_EQ(SquareFromName("a1"), 1);
    EXPECT_EQ(SquareFromName("H8"), 64);
    EXPECT_EQ(SquareFromName("f5"), 38);
    EXPECT_EQ(SquareFromName("i1"), 0);
    EXPECT_EQ(SquareFromName("a0"), 0);
    for (int square = 1; square <= 64; ++square)
        EXPECT_EQ(SquareFromName(SquareName(square)), square);
}

// The program over a pipe, as a runner drives it.
TEST(NBoardProgram, PlaysOverStandardInputAndOutput)
{
    // printf turns each escaped \n into a newline, so the program reads one command per line and
    // stops at quit.
    const std::string command = "printf 'nboard 2\\nset depth 4\\nset game " + Game
        + "\\nping 1\\ngo\\nquit\\n' | '" ENGINE_PROGRAM "' --nboard --level 3";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    NBoardSession session(Quick());
    Answers(session, { "set game " + Game });
    // The answer to go is searched for directly after pong 1, and the move's two characters begin
    // 11 characters on, past "pong 1\n=== ".
    const size_t at = output.find("pong 1\n=== ");
    ASSERT_NE(at, std::string::npos) << output;
    const int square = SquareFromName(output.substr(at + 11, 2));
    EXPECT_TRUE(square && IsLegalMove(session.Cells(), square, Black)) << output;
}

} // namespace
