/*
 * Tests the runner's command-line parsing and its helpers: refused options, defaults and
 * per-engine overrides, sandbox limits, square notation, opening lines and files, random openings,
 * and the game schedule. Each test splits a literal command line into words and feeds them to
 * ParseOptions. It then checks the RunOptions that result, or passes them on to ResolveEngines,
 * MakeSchedule or Pairings. Notation and opening helpers are called directly.
 */
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runner/Notation.h"
#include "runner/Openings.h"
#include "runner/Options.h"
#include "runner/Schedule.h"

namespace {

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    size_t at = 0;
    // Splitting happens on spaces only and drops runs of them, so "a  b " gives {"a", "b"}; when
    // no space follows, end is npos, substr takes the rest, and the next search from npos ends the
    // loop.
    while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
        const size_t end = line.find(' ', at);
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// The string ends in a space so that options appended to it form separate words.
const std::string TwoEngines = "-engine cmd=a name=A -engine cmd=b name=B ";

struct BadLine {
    const char* name;
    std::string line;
    const char* error; // a part of the one-line error
};

class BadCommandLine : public testing::TestWithParam<BadLine> { };

} // namespace

TEST_P(BadCommandLine, IsRefusedWithAClearReason)
{
    RunOptions options;
    std::string error;
    // A refused line must fail, contain the expected fragment and fit on one line.
    EXPECT_FALSE(ParseOptions(Words(GetParam().line), options, error));
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

// -games 0 is refused even though 0 is a whole number, and a negative st= is refused with a
// message about seconds.
INSTANTIATE_TEST_SUITE_P(Options, BadCommandLine,
    testing::Values(BadLine { "UnknownOption", TwoEngines + "-fast", "unknown option \"-fast\"" },
        BadLine { "MissingValue", TwoEngines + "-games", "-games needs a value" },
        BadLine { "NotANumber", TwoEngines + "-games many", "-games: \"many\" is not a whole number" },
        BadLine { "ZeroGames", TwoEngines + "-games 0", "-games" },
        BadLine { "OneEngine", "-engine cmd=a", "at least two -engine" },
        BadLine { "EngineWithoutCommand", "-engine name=A -engine cmd=b", "needs cmd=" },
        BadLine { "SameName", "-engine cmd=a name=X -engine cmd=b name=X", "two engines are named \"X\"" },
        BadLine { "UnknownEngineOption", "-engine cmd=a colour=red -engine cmd=b", "unknown engine option \"colour\"" },
        BadLine { "BadProtocol", "-engine cmd=a proto=uci -engine cmd=b", "file or nboard" },
        BadLine { "BadTime", "-engine cmd=a st=-1 -engine cmd=b", "seconds" },
        BadLine { "OpeningsWithoutSource", TwoEngines + "-openings order=random", "file=FILE or random" },
        BadLine { "TooManyPlies", TwoEngines + "-openings random plies=99", "plies=99" },
        BadLine { "SprtWithThree", TwoEngines + "-engine cmd=c -sprt elo0=0 elo1=5", "exactly two" },
        BadLine { "SprtBackwards", TwoEngines + "-sprt elo0=5 elo1=0", "elo0 below elo1" },
        BadLine { "ResumeWithoutResults", TwoEngines + "-resume", "-resume needs -results" },
        BadLine { "BadTournament", TwoEngines + "-tournament swiss", "round-robin or gauntlet" },
        BadLine { "BadSandboxSwitch", "-engine cmd=a sandbox=maybe -engine cmd=b", "on or off" },
        BadLine { "BadBoxLimit", "-engine cmd=a sandbox=on mem=lots -engine cmd=b", "mem=" }),
    [](const testing::TestParamInfo<BadLine>& info) { return std::string(info.param.name); });

TEST(Options, DefaultsAndEachApplyToEveryEngine)
{
    RunOptions options;
    std::string error;
    ASSERT_TRUE(
        ParseOptions(Words("-each st=2 proto=nboard -engine cmd=./x arg=-v -engine cmd=y st=inf"), options, error))
        << error;
    ASSERT_EQ(options.engines.size(), 2u);
    // With no name= given, cmd=./x names the engine x.
    EXPECT_EQ(options.engines[0].name, "x");
    // -each supplies st=2 and the nboard protocol to both engines, while the second engine's later
    // st=inf yields 0.
    EXPECT_EQ(options.engines[0].st, 2);
    EXPECT_EQ(options.engines[0].proto, Protocol::Nboard);
    EXPECT_EQ(options.engines[0].args, std::vector<std::string> { "-v" });
    EXPECT_EQ(options.engines[1].st, 0); // its own st= wins over -each
    // These values are not on the line: two games, repeat on, a concurrency of 1 and a rating
    // interval of 10.
    EXPECT_EQ(options.games, 2);
    EXPECT_TRUE(options.repeat);
    EXPECT_EQ(options.concurrency, 1);
    EXPECT_EQ(options.ratingInterval, 10);
}

TEST(Options, BoxLimitsAndTheirDefaults)
{
    RunOptions options;
    std::string error;
    ASSERT_TRUE(ParseOptions(Words("-each sandbox=on procs=4 -engine cmd=a st=2.5 timemargin=300 mem=512M -engine "
                                   "cmd=b cpu=7 read=/srv/books -engine cmd=c proto=nboard -engine cmd=d st=inf"),
        options, error))
        << error;
    ASSERT_EQ(options.engines.size(), 4u);
    EXPECT_TRUE(options.engines[0].sandbox);
    // sandbox=on and procs=4 come from -each, and mem=512M is 512 << 20 bytes.
    EXPECT_EQ(options.engines[0].box.memory, 512u << 20);
    EXPECT_EQ(options.engines[0].box.processes, 4u);
    // st=2.5 plus timemargin=300 makes 2.8 seconds, so timemargin counts milliseconds, and the cap
    // becomes 3.
    EXPECT_EQ(options.engines[0].box.cpuSeconds, 3u); // st and timemargin, rounded up
    EXPECT_EQ(options.engines[1].box.cpuSeconds, 7u);
    EXPECT_EQ(options.engines[1].box.readable, std::vector<std::string> { "/srv/books" });
    // The second engine gives no mem=, so it keeps the BoxLimits default while still boxed by
    // -each.
    EXPECT_EQ(options.engines[1].box.memory, BoxLimits().memory);
    EXPECT_EQ(options.engines[2].box.cpuSeconds, BoxLimits::Unlimited); // one process for many moves
    // st=inf, read as 0 above, leaves no CPU cap either.
    EXPECT_EQ(options.engines[3].box.cpuSeconds, BoxLimits::Unlimited);
}

TEST(Options, MissingProgramIsNamedBeforeAnyGame)
{
    RunOptions options;
    std::string error;
    ASSERT_TRUE(
        ParseOptions(Words("-engine cmd=/bin/true name=ok -engine cmd=no-such-engine-here name=gone"), options, error));
    // Parsing accepts any cmd=. Only ResolveEngines looks for the program, and it names the
    // failing engine by its name=.
    EXPECT_FALSE(ResolveEngines(options, error));
    EXPECT_NE(error.find("engine \"gone\""), std::string::npos) << error;
}

TEST(Options, HelpListsEveryOptionWithItsDefault)
{
    const std::string help = HelpText();
    for (const char* option :
        { "-engine", "-each", "cmd=", "name=", "proto=", "st=", "timemargin=", "arg=", "-games", "-rounds", "-repeat",
            "-concurrency", "-srand", "-openings", "-tournament", "-ratinginterval", "-sprt", "-results", "-recordout",
            "-resume", "-logs", "sandbox=", "mem=", "cpu=", "fsize=", "procs=", "files=", "read=", "--check-sandbox" })
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // At least one default of 10 must be printed in this form.
    EXPECT_NE(help.find("(default 10)"), std::string::npos);
}

TEST(Notation, SquaresAreNamedFromTheTopLeft)
{
    // Columns give the letter and rows the digit: square 38 is index 37, row 4 column 5, so it is
    // f5.
    EXPECT_EQ(SquareName(1), "a1");
    EXPECT_EQ(SquareName(64), "h8");
    EXPECT_EQ(SquareName(38), "f5");
    // Parsing ignores letter case and returns 0 for a square off the board.
    EXPECT_EQ(ParseSquareName("F5"), 38);
    EXPECT_EQ(ParseSquareName("i1"), 0);
    // ReflectSquare mirrors the column, so square 38 at column 5 moves to column 2, which is
    // square 35.
    EXPECT_EQ(ReflectSquare(1), 8);
    EXPECT_EQ(ReflectSquare(38), 35);
}

TEST(Openings, PublishedLinesAreReflectedOntoOurStart)
{
    Opening opening;
    std::string error;
    // A usual opening; on our start it is played as its mirror image.
    ASSERT_TRUE(ParseOpening("f5d6c3d3c4", true, opening, error)) << error;
    // With reflection, f, d and c become c, e and f, since column c goes to 7 - c.
    EXPECT_EQ(OpeningText(opening), "c5e6f3e3f4");
    // Without reflection, f5 is not among Black's first moves, and the error names the move by its
    // number.
    EXPECT_FALSE(ParseOpening("f5d6c3d3c4", false, opening, error));
    EXPECT_NE(error.find("move 1 (f5) is not legal"), std::string::npos) << error;
    // Spaces, dashes and upper case are accepted, and OpeningText writes lower-case squares with
    // no separators.
    ASSERT_TRUE(ParseOpening("c5 e6-F3", false, opening, error)) << error;
    EXPECT_EQ(OpeningText(opening), "c5e6f3");
}

TEST(Openings, BadLineIsNamedByFileAndLine)
{
    const std::string path = testing::TempDir() + "openings.txt";
    std::ofstream(path) << "# a comment\r\nf5d6\r\n\r\nf5f5\r\n";
    std::vector<Opening> openings;
    std::string error;
    EXPECT_FALSE(LoadOpenings(path, true, openings, error));
    EXPECT_NE(error.find(path + ":4:"), std::string::npos) << error;
    // An absent file is refused too.
    EXPECT_FALSE(LoadOpenings(path + ".missing", true, openings, error));
}

TEST(Openings, RandomOpeningsAreLegalAndRepeatable)
{
    std::set<std::string> seen;
    for (int slot = 0; slot < 20; ++slot) {
        // The same seed and slot give the same eight moves each time, and each line must replay
        // from the start without reflection. Twenty slots must give more than 15 distinct lines.
        const Opening opening = RandomOpening(7, std::uint64_t(slot), 8);
        EXPECT_EQ(opening.moves.size(), 8u);
        EXPECT_EQ(OpeningText(RandomOpening(7, std::uint64_t(slot), 8)), OpeningText(opening));
        Opening again;
        std::string error;
        EXPECT_TRUE(ParseOpening(OpeningText(opening), false, again, error)) << error;
        seen.insert(OpeningText(opening));
    }
    EXPECT_GT(seen.size(), 15u);
}

TEST(Schedule, NumbersPairsAndColoursAreStable)
{
    RunOptions options;
    std::string error;
    ASSERT_TRUE(ParseOptions(
        Words(TwoEngines + "-engine cmd=c name=C -games 4 -rounds 2 -openings random plies=4"), options, error));
    Schedule schedule;
    ASSERT_TRUE(MakeSchedule(options, 11, schedule, error));
    // Three engines make three pairings, each with 4 games over 2 rounds, so 24 games numbered
    // from 1 in order.
    ASSERT_EQ(schedule.games.size(), 3u * 4 * 2);
    for (size_t i = 0; i < schedule.games.size(); ++i) {
        const ScheduledGame& game = schedule.games[i];
        EXPECT_EQ(game.number, int(i) + 1);
        EXPECT_NE(game.black, game.white);
        if (i % 2 == 1) {
            // The second game of a pair: same opening, colours swapped.
            const ScheduledGame& first = schedule.games[i - 1];
            EXPECT_EQ(game.pair, first.pair);
            EXPECT_EQ(game.black, first.white);
            EXPECT_EQ(OpeningText(game.opening), OpeningText(first.opening));
        }
    }
    Schedule again;
    ASSERT_TRUE(MakeSchedule(options, 11, again, error));
    // identity matches for the same second argument, 11, and differs for 12.
    EXPECT_EQ(again.identity, schedule.identity);
    ASSERT_TRUE(MakeSchedule(options, 12, again, error));
    EXPECT_NE(again.identity, schedule.identity);
}

TEST(Schedule, GauntletPairsTheFirstEngineWithEachOther)
{
    RunOptions options;
    std::string error;
    ASSERT_TRUE(ParseOptions(
        Words(TwoEngines + "-engine cmd=c name=C -engine cmd=d name=D -tournament gauntlet"), options, error));
    // A gauntlet pairs engine 0 with each of the other three, while a round robin among four gives
    // 4 × 3 / 2 = 6 pairings.
    EXPECT_EQ(Pairings(options), (std::vector<std::pair<int, int>> { { 0, 1 }, { 0, 2 }, { 0, 3 } }));
    options.tournament = Tournament::RoundRobin;
    EXPECT_EQ(Pairings(options).size(), 6u);
}
