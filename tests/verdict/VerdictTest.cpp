/*
 * Checks how the referee judges one answer and how a match is counted. Each AnswerCase builds a
 * board, asks JudgeAnswer for White's verdict, and compares the verdict, IsFault, FaultMessage and
 * TurnResult with the values the case expects. The MatchCourse tests drive CountTurn to find when
 * a match ends. The Count tests check the disc totals, the winner and the result text. Each
 * parameterised case takes its test name from its name field.
 */
#include <string>

#include <gtest/gtest.h>

#include "rules/Board.h"
#include "verdict/Verdict.h"

namespace {

struct AnswerCase {
    const char* name;
    int answer;
    bool whiteCanMove; // false: a board where White has no legal square
    Verdict verdict;
    const char* message;
    // The value TurnResult should give: these cases expect 1 for a placed disc or an illegal
    // square, and 0 for a pass, a false pass or a malformed answer.
    int result;
};

// Empties squares 1 to 64 and puts Black discs on 1 and 2 only, so White has no disc to flank with
// and no legal square.
void WhiteWithoutMove(int* board)
{
    for (int square = 1; square <= 64; ++square)
        SetCell(board, square, Empty);
    SetCell(board, 1, Black);
    SetCell(board, 2, Black);
}

class AnswerVerdict : public testing::TestWithParam<AnswerCase> { };

} // namespace

TEST_P(AnswerVerdict, MatchesTheRulesAndNamesTheFault)
{
    const AnswerCase& c = GetParam();
    int board[64];
    if (c.whiteCanMove)
        SetInitialPosition(board);
    else
        WhiteWithoutMove(board);
    const Verdict verdict = JudgeAnswer(board, c.answer, White);
    EXPECT_EQ(verdict, c.verdict);
    // A verdict is expected to count as a fault exactly when the case gives a non-empty message.
    EXPECT_EQ(IsFault(verdict), std::string(c.message) != "");
    EXPECT_EQ(FaultMessage(verdict, "White"), c.message);
    EXPECT_EQ(TurnResult(verdict), c.result);
}

INSTANTIATE_TEST_SUITE_P(Answers, AnswerVerdict,
    testing::Values(AnswerCase { "LegalSquareIsPlayed", 20, true, Verdict::Played, "", 1 },
        AnswerCase { "OccupiedSquareIsInvalid", 28, true, Verdict::IllegalSquare, "White made invalid move", 1 },
        AnswerCase { "SquareThatFlipsNothingIsInvalid", 1, true, Verdict::IllegalSquare, "White made invalid move", 1 },
        AnswerCase { "SixtyFiveIsMalformed", 65, true, Verdict::Malformed, "White made invalid move or PE", 0 },
        AnswerCase { "MinusOneIsMalformed", -1, true, Verdict::Malformed, "White made invalid move or PE", 0 },
        AnswerCase { "ZeroWithAMoveIsAFalsePass", 0, true, Verdict::FalsePass,
            "White said that there's no move, but there is some", 0 },
        AnswerCase { "ZeroWithoutAMoveIsAPass", 0, false, Verdict::Passed, "", 0 }),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST(MatchCourse, TwoPassesInARowEndTheMatchButOneDoesNot)
{
    // A new MatchCourse has Black to move, and CountTurn returns true once the match is over:
    // pass, move, pass keeps the match going, and a second pass in a row ends it.
    MatchCourse course;
    EXPECT_EQ(SideToMove(course), Black);
    EXPECT_FALSE(CountTurn(course, 0));
    EXPECT_EQ(SideToMove(course), White);
    EXPECT_FALSE(CountTurn(course, 1));
    EXPECT_FALSE(CountTurn(course, 0));
    EXPECT_TRUE(CountTurn(course, 0));
}

TEST(MatchCourse, SixtyFourthDiscEndsTheMatch)
{
    MatchCourse course;
    // From 62, the first counted disc makes 63 and the match goes on, while the second makes 64
    // and ends it.
    course.discs = 62;
    EXPECT_FALSE(CountTurn(course, 1));
    EXPECT_TRUE(CountTurn(course, 1));
}

TEST(Count, TextGivesBlackFirstWhoeverWins)
{
    struct Case {
        int black, white, winner;
        const char* text;
    };
    const Case cases[] = {
        { 33, 31, BlackWins, "BLACK wins 33:31" },
        { 20, 44, WhiteWins, "WHITE wins 20:44" },
        { 32, 32, Tie, "Game over, DRAW" },
        { 0, 0, Tie, "Game over, DRAW" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WinnerByCount({ c.black, c.white }), c.winner);
        EXPECT_EQ(CountText({ c.black, c.white }), c.text);
    }
}

TEST(Count, CountsEachColourOnTheBoard)
{
    int board[64];
    SetInitialPosition(board);
    // Black's move on square 21 from the initial position leaves 4 Black discs and 1 White.
    MakeMove(board, 21, Black);
    const DiscCount count = CountDiscs(board);
    EXPECT_EQ(count.black, 4);
    EXPECT_EQ(count.white, 1);
    // WinnerAgainst gives the result when the named side loses: against White, Black wins.
    EXPECT_EQ(WinnerAgainst(White), BlackWins);
    EXPECT_EQ(WinnerAgainst(Black), WhiteWins);
}
