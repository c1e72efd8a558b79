/*
 * Tests the match statistics against one hand-worked score, the text lines they print, and defined
 * output when there are no games or the score is all one result. Also covers SPRT log-likelihood
 * ratios and bounds, Tally's per-pairing pentanomial and score counts, and the order of the
 * ranking table.
 */
#include <string>

#include <gtest/gtest.h>

#include "rules/Board.h"
#include "runner/Record.h"
#include "runner/Stats.h"
#include "runner/Tally.h"

namespace {

// 60 wins, 30 losses, 10 draws, worked out by hand: score 0.65, per-game
// variance 0.2025, Elo -400 log10(1/0.65 - 1).
const Score Sixty { 60, 30, 10 };

// printf-style formatting writes non-finite doubles as "nan" or "inf", so finding either word
// means a value was undefined.
bool HasNoNonNumber(const std::string& text)
{
    return text.find("nan") == std::string::npos && text.find("inf") == std::string::npos;
}

} // namespace

TEST(Stats, EloComesFromTheScoreFraction)
{
    EXPECT_NEAR(Sixty.Fraction(), 0.65, 1e-12);
    // 0.65 / 0.35 is about 1.857, whose log10 is 0.26885, and times 400 this gives 107.54.
    EXPECT_NEAR(EloDifference(Sixty), 107.538, 0.001);
    EXPECT_NEAR(EloDifference({ 30, 60, 10 }), -107.538, 0.001);
}

TEST(Stats, IntervalComesFromThePerGameVariance)
{
    // Equals half the Elo span between the scores 0.65 ± 1.96 × sqrt(0.2025 / 100), that is 0.562
    // and 0.738.
    EXPECT_NEAR(EloMargin(Sixty), 68.458, 0.001);
}

TEST(Stats, LosComesFromWinsAndLosses)
{
    // 30 more wins than losses over 90 decisive games gives 0.5 × (1 + erf(30 / sqrt(180))), about
    // 0.99922; draws do not count, so equal wins and losses give exactly 0.5.
    EXPECT_NEAR(LikelihoodOfSuperiority(Sixty), 0.999217, 1e-6);
    EXPECT_NEAR(LikelihoodOfSuperiority({ 5, 5, 90 }), 0.5, 1e-12);
}

TEST(Stats, LinesReadAsEngineRunnersPrintThem)
{
    EXPECT_EQ(ScoreLine("A", "B", Sixty), "Score of A vs B: 60 - 30 - 10  [0.650] 100");
    EXPECT_EQ(EloLine(Sixty), "Elo difference: 107.54 +/- 68.46, LOS: 99.92 %, DrawRatio: 10.00 %");
    EXPECT_EQ(PentanomialLine({ 1, 2, 3, 4, 5 }), "Ptnml(0-2): [1, 2, 3, 4, 5]");
}

TEST(Stats, NoGamesAllWinsAndAllDrawsPrintDefinedValues)
{
    EXPECT_EQ(EloLine({}), "Elo difference: 0.00 +/- 0.00, LOS: 50.00 %, DrawRatio: 0.00 %");
    EXPECT_EQ(ScoreLine("A", "B", {}), "Score of A vs B: 0 - 0 - 0  [0.500] 0");
    // All wins count as half a game short out of one game more: 1 - 0.5/11.
    EXPECT_NEAR(EloDifference({ 10, 0, 0 }), 528.888, 0.001);
    // 1 - 0.5/11 is 0.9545, odds of 21, and 400 × log10(21) is 528.89; this stays finite where a
    // raw score of 1 would not.
    EXPECT_NEAR(EloDifference({ 0, 10, 0 }), -528.888, 0.001);
    EXPECT_EQ(EloLine({ 0, 0, 10 }), "Elo difference: 0.00 +/- 0.00, LOS: 50.00 %, DrawRatio: 100.00 %");
    for (const Score& score : { Score { 10, 0, 0 }, Score { 0, 10, 0 }, Score { 0, 0, 10 }, Score { 1, 0, 0 } }) {
        EXPECT_TRUE(HasNoNonNumber(EloLine(score))) << EloLine(score);
        // A value differs from itself only when it is NaN, so this checks that SprtLlr stays a
        // number.
        EXPECT_EQ(SprtLlr(score, 0, 5), SprtLlr(score, 0, 5));
    }
}

TEST(Stats, SprtLlrAndBounds)
{
    // mu0 = 0.5, mu1 = 1 / (1 + 10^(-10/400)); LLR = n (mu1 - mu0) (2 s - mu0 - mu1) / (2 var).
    EXPECT_NEAR(SprtLlr(Sixty, 0, 10), 1.014608, 1e-5);
    const SprtBounds bounds = SprtLimits(0.05, 0.05);
    // ln(0.95 / 0.05) = ln 19 = 2.944439, symmetric because alpha equals beta.
    EXPECT_NEAR(bounds.lower, -2.944439, 1e-6);
    EXPECT_NEAR(bounds.upper, 2.944439, 1e-6);
    EXPECT_EQ(SprtLlr({}, 0, 5), 0);
}

TEST(Stats, SprtLeansTheRightWayWithoutSpread)
{
    EXPECT_GT(SprtLlr({ 30, 0, 0 }, 0, 5), SprtLimits(0.05, 0.05).upper);
    EXPECT_LT(SprtLlr({ 0, 30, 0 }, 0, 5), SprtLimits(0.05, 0.05).lower);
    // All draws score 0.5, which is below the 5-Elo hypothesis, so the ratio leans towards H0.
    EXPECT_LT(SprtLlr({ 0, 0, 30 }, 0, 5), 0);
}

TEST(Tally, CountsPairsByTheFirstEnginesPoints)
{
    Tally tally({ "A", "B" });
    auto game = [&](int pair, const char* black, int winner) {
        GameRecord record;
        record.pair = pair;
        record.black = black;
        record.white = std::string(black) == "A" ? "B" : "A";
        record.winner = winner;
        tally.Add(record);
    };
    // Pair 0 gives A one win and one loss, 1 point. Pair 1 gives A two wins, 2 points. Pair 2
    // gives A a draw and a win, 1.5 points. So the pentanomial slots for 1, 1.5 and 2 points each
    // hold one.
    game(0, "A", BlackWins); // A wins
    game(0, "B", BlackWins); // A loses: a WL pair
    game(1, "A", BlackWins);
    game(1, "B", WhiteWins); // WW
    game(2, "A", Tie);
    game(2, "B", WhiteWins); // WD
    game(3, "A", WhiteWins); // the pair's second game is still to come
    // Pair 3 has only one game, so it stays out of the pentanomial but still counts in the game
    // score and in Games().
    EXPECT_EQ(tally.PairingPairs(0, 1), (Pentanomial { 0, 0, 1, 1, 1 }));
    const Score score = tally.PairingScore(0, 1);
    EXPECT_EQ(score.wins, 4);
    EXPECT_EQ(score.losses, 2);
    EXPECT_EQ(score.draws, 1);
    // Engine 1 (B) won game 2 and game 7, the latter as White when A had Black.
    EXPECT_EQ(tally.EngineScore(1).wins, 2);
    EXPECT_EQ(tally.Games(), 7);
}

TEST(Tally, RankingTableListsTheBestFirst)
{
    Tally tally({ "weak", "strong", "middle" });
    auto win = [&](const char* winner, const char* loser) {
        GameRecord record;
        record.black = winner;
        record.white = loser;
        record.winner = BlackWins;
        tally.Add(record);
    };
    win("strong", "weak");
    win("strong", "middle");
    win("middle", "weak");
    const std::string table = RankingTable(tally, { "weak", "strong", "middle" });
    // strong won twice and middle once, so they must be listed in that order.
    EXPECT_LT(table.find("strong"), table.find("middle"));
    EXPECT_LT(table.find("middle"), table.find("weak"));
    EXPECT_NE(table.find("Rank"), std::string::npos);
    EXPECT_TRUE(HasNoNonNumber(table));
}
