// tavlon-match as its users run it: the real program on scripted engines.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <seccomp.h>

#include "engines/EngineFaultCases.h"
#include "runner/MatchProgram.h"

namespace fs = std::filesystem;
using nlohmann::json;

// The parent's environment, passed unchanged to the tavlon-match that posix_spawn starts in the
// interrupt test.
extern char** environ;

namespace {

// The command for an engine: the test engine and its arguments.
std::string Engine(const std::string& arguments)
{
    // The quotes around TEST_ENGINE keep a path with spaces as one word. The caller's arguments
    // follow unquoted, so "nboard good" becomes two words of the engine command.
    return std::string("cmd=\"") + TEST_ENGINE + "\" " + arguments;
}

// Tells whether any running process has word in its command line. The tests pass a marker that
// holds their own pid, so processes of other test runs never match.
bool ProcessWithWordExists(const std::string& word)
{
    for (const auto& entry : fs::directory_iterator("/proc")) {
        // /proc/<pid>/cmdline separates the arguments with NUL bytes. Turning them into spaces
        // lets a marker such as "marker-123" be found wherever it sits among the words.
        std::string cmdline = ReadText(entry.path() / "cmdline");
        for (char& c : cmdline)
            if (c == '\0')
                c = ' ';
        if (cmdline.find(word) != std::string::npos)
            return true;
    }
    return false;
}

class Runner : public testing::Test {
protected:
    // Gives each test its own empty folder under the temporary directory, so the results files,
    // logs and records of one test never meet those of another.
    void SetUp() override
    {
        const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        // The pid keeps two concurrent test binaries apart. Parameterized test names contain '/',
        // which is replaced below so the name stays one path component.
        std::string name = "tavlon-runner-" + std::to_string(getpid()) + "-" + test;
        for (char& c : name)
            if (c == '/')
                c = '-';
        folder_ = fs::temp_directory_path() / name;
        // Clears what an earlier run of the same pid and test left behind, so a stale games.json
        // cannot make tavlon-match refuse to start.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Runs tavlon-match in the test's folder; its exit status.
    int Run(const std::vector<std::string>& arguments)
    {
        // Every word is quoted for the shell, and the program runs from the folder, so relative
        // names such as games.json and logs land there.
        std::string command = "cd " + Quote(folder_.string()) + " && " + Quote(TAVLON_MATCH);
        for (const std::string& argument : arguments)
            command += " " + Quote(argument);
        command += " > out.txt 2> err.txt";
        const int status = std::system(command.c_str());
        out = ReadText(folder_ / "out.txt");
        err = ReadText(folder_ / "err.txt");
        // A run killed by a signal yields -1, which no test expects, so it shows up as a failure
        // rather than as an exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // One game: the legal test engine as Black against white as White.
    json OneGame(const std::vector<std::string>& white, std::vector<std::string> more = {})
    {
        // The second engine gets its name here but its command from white, which follows. The
        // first engine, always the legal one, plays Black.
        std::vector<std::string> arguments { "-engine", Engine("legal"), "name=first", "-engine", "name=second" };
        arguments.insert(arguments.end(), white.begin(), white.end());
        for (const char* word : { "-games", "1", "-results", "games.json", "-logs", "logs" })
            arguments.push_back(word);
        arguments.insert(arguments.end(), more.begin(), more.end());
        // EXPECT is used rather than ASSERT because the function returns a value. A failed run
        // still falls through to reading the results.
        EXPECT_EQ(Run(arguments), 0) << err;
        const std::vector<json> games = ReadGames(folder_ / "games.json");
        EXPECT_EQ(games.size(), 1u) << out << err;
        // When no game was read, the caller gets a null JSON value instead of an index into an
        // empty vector.
        return games.empty() ? json() : games.front();
    }

    void WriteFile(const std::string& name, const std::string& text)
    {
        // Binary mode writes the text byte for byte, which keeps the \r\n line endings of the
        // window file exactly as given.
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }

    fs::path folder_;
    std::string out, err;
};

// Parameterized by the shared fault table, so the runner and the window are checked against the
// same engines and messages.
class RunnerFaults : public Runner, public testing::WithParamInterface<EngineFaultCase> { };

} // namespace

// The window's fault table, played by the runner: the same message, the same
// winner, for the same engine.
TEST_P(RunnerFaults, GiveTheWindowsVerdict)
{
    // Five seconds per move leave room for the faulty answer to arrive. The legal engine's opening
    // e3 and White's faulty answer make up the two recorded moves.
    const json game = OneGame({ Engine(GetParam().engine) }, { "-each", "st=5" });
    EXPECT_EQ(game["message"], GetParam().message);
    EXPECT_EQ(game["winner"], "black");
    EXPECT_EQ(game["result"], "1-0");
    EXPECT_EQ(game["moves"][0]["move"], "e3");
    EXPECT_EQ(game["moves"].size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Answers, RunnerFaults, testing::ValuesIn(EngineFaultCases),
    [](const testing::TestParamInfo<EngineFaultCase>& info) { return std::string(info.param.name); });

namespace {

// One scripted White engine and how its game must end under the runner.
struct RunnerCase {
    const char* name;
    const char* engine; // the test engine's arguments for White
    const char* settings; // more engine settings
    const char* message; // empty: a game played to its count
    // The value expected in the game's "end" field.
    const char* end;
};

class RunnerOnly : public Runner, public testing::WithParamInterface<RunnerCase> { };

} // namespace

TEST_P(RunnerOnly, EndsAsExpected)
{
    const RunnerCase& c = GetParam();
    // The pid marker rides in White's command line, so every process the engine starts carries it
    // and can be looked for in /proc afterwards.
    std::vector<std::string> white { Engine(c.engine) + " marker-" + std::to_string(getpid()) };
    // An empty settings string adds nothing, so the engine keeps the default protocol.
    if (*c.settings)
        white.push_back(c.settings);
    // One second per move with a 100 ms margin keeps the hanging and silent cases short while they
    // still lose on time.
    const json game = OneGame(white, { "-each", "st=1", "timemargin=100" });
    // Cases with an empty message check only how the game ended, because a full-board message
    // depends on the final count.
    if (*c.message) {
        EXPECT_EQ(game["message"], c.message);
    }
    EXPECT_EQ(game["end"], c.end);
    // Nothing the engine started is left once the run is over.
    EXPECT_FALSE(ProcessWithWordExists("marker-" + std::to_string(getpid())));
}

INSTANTIATE_TEST_SUITE_P(Engines, RunnerOnly,
    testing::Values(RunnerCase { "LegalPlaysToTheCount", "legal", "", "", "full board" },
        RunnerCase { "OldAnswerIsReadAgain", "once", "", Invalid, "invalid move" },
        RunnerCase { "HangLosesOnTime", "hang", "", "White lost on time", "on time" },
        RunnerCase { "NboardGood", "nboard good", "proto=nboard", "", "full board" },
        RunnerCase { "NboardLowerCaseWithEval", "nboard lower", "proto=nboard", "", "full board" },
        RunnerCase { "NboardFalsePass", "nboard pass", "proto=nboard", FalsePass, "false pass" },
        RunnerCase { "NboardIllegalSquare", "nboard illegal", "proto=nboard", Invalid, "invalid move" },
        RunnerCase { "NboardGarbage", "nboard garbage", "proto=nboard", InvalidOrPE, "invalid answer" },
        RunnerCase { "NboardExitMidGame", "nboard exit", "proto=nboard", InvalidOrPE, "engine ended" },
        RunnerCase { "NboardSilentLosesOnTime", "nboard silent", "proto=nboard", "White lost on time", "on time" }),
    [](const testing::TestParamInfo<RunnerCase>& info) { return std::string(info.param.name); });

TEST_F(Runner, APassIsPlayedAndTheGameGoesOn)
{
    // Written for our own start: after these moves Black has no square.
    WriteFile("pass.txt", "e3f3g3g2c5h3h1f1\n");
    // reflect=no plays the opening as written. The first recorded move is then Black's forced
    // pass, followed by a real White move.
    const json game = OneGame({ Engine("legal") }, { "-openings", "file=pass.txt", "reflect=no" });
    EXPECT_EQ(game["opening"], "e3f3g3g2c5h3h1f1");
    EXPECT_EQ(game["moves"][0]["side"], "black");
    EXPECT_EQ(game["moves"][0]["move"], "pass");
    EXPECT_EQ(game["moves"][1]["side"], "white");
    EXPECT_NE(game["moves"][1]["move"], "pass");
}

TEST_F(Runner, TwoPassesEndTheGameByCount)
{
    // After this opening neither side has a move, so the game ends with two passes and no engine
    // move.
    WriteFile("end.txt", "e3d3c2f2e2f3c5d2g2\n");
    const json game
        = OneGame({ Engine("legal") }, { "-openings", "file=end.txt", "reflect=no", "-recordout", "g.ggf" });
    EXPECT_EQ(game["end"], "two passes");
    EXPECT_EQ(game["moves"].size(), 2u);
    // 13:0 is the disc count of the position the opening leaves.
    EXPECT_EQ(game["message"], "BLACK wins 13:0");
    const std::string ggf = ReadText(folder_ / "g.ggf");
    // The GGF record states the result as Black's margin, and no "PA" text appears in it for the
    // passes.
    EXPECT_NE(ggf.find("RE[+13.000]"), std::string::npos) << ggf;
    EXPECT_NE(ggf.find("B[E3//0.00]W[D3//0.00]"), std::string::npos) << ggf;
    EXPECT_EQ(ggf.find("PA"), std::string::npos) << ggf;
}

TEST_F(Runner, BlackIsJudgedLikeWhite)
{
    // The lying engine is listed first, so it plays Black. Its false claim that there is no move
    // is caught just as White's would be.
    ASSERT_EQ(Run({ "-engine", Engine("write 0"), "name=liar", "-engine", Engine("legal"), "name=honest", "-games", "1",
                  "-results", "g.json" }),
        0)
        << err;
    const std::vector<json> games = ReadGames(folder_ / "g.json");
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0]["message"], "Black said that there's no move, but there is some");
    EXPECT_EQ(games[0]["winner"], "white");
}

TEST_F(Runner, EngineStandardErrorIsKeptPerEngineAndGame)
{
    // Only White gets the unknown mode, which makes it complain on standard error. Its log is
    // named by game number, side and engine name.
    OneGame({ Engine("no-such-mode") });
    const std::string log = ReadText(folder_ / "logs" / "1-white-second.log");
    EXPECT_NE(log.find("unknown mode no-such-mode"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(folder_ / "logs" / "1-black-first.log")); // it said nothing
}

TEST_F(Runner, ConcurrentGamesArePlayedOnceEachAndRecorded)
{
    // Six games run on two concurrent slots with random four-ply openings, and the rating lines
    // are printed every two games.
    ASSERT_EQ(Run({ "-engine", Engine("legal"), "name=A", "-engine", Engine("random"), "name=B", "-games", "6",
                  "-concurrency", "2", "-openings", "random", "plies=4", "-results", "g.json", "-recordout", "g.ggf",
                  "-ratinginterval", "2" }),
        0)
        << err;
    std::set<int> numbers;
    for (const json& game : ReadGames(folder_ / "g.json"))
        numbers.insert(game["game"].get<int>());
    EXPECT_EQ(numbers, (std::set<int> { 1, 2, 3, 4, 5, 6 }));
    const std::string ggf = ReadText(folder_ / "g.ggf");
    size_t records = 0;
    // Each GGF record starts with "(;GM[Othello]". Stepping one past each hit counts every record
    // without finding the same one twice.
    for (size_t at = 0; (at = ggf.find("(;GM[Othello]", at)) != std::string::npos; ++at)
        ++records;
    EXPECT_EQ(records, 6u);
    EXPECT_NE(ggf.find("BO[8 ---------------------------*O------O*--------------------------- *]"), std::string::npos);
    EXPECT_NE(out.find("Score of A vs B: "), std::string::npos);
    EXPECT_NE(out.find("Elo difference: "), std::string::npos);
    EXPECT_NE(out.find("Ptnml(0-2): ["), std::string::npos);
}

TEST_F(Runner, MoreThanTwoEnginesGetARankingTable)
{
    ASSERT_EQ(Run({ "-engine", Engine("legal"), "name=A", "-engine", Engine("random"), "name=B", "-engine",
                  Engine("crash"), "name=C", "-games", "2" }),
        0)
        << err;
    EXPECT_NE(out.find("Rank Name"), std::string::npos) << out;
    // C runs the crash mode, so A wins both games: 2 wins, 0 losses, 0 draws.
    EXPECT_NE(out.find("Score of A vs C: 2 - 0 - 0"), std::string::npos) << out;
}

TEST_F(Runner, SprtStopsWhenAHypothesisIsAccepted)
{
    // Against a crashing engine every game is a win, so the SPRT accepts H1 long before 200 games.
    ASSERT_EQ(Run({ "-engine", Engine("legal"), "name=A", "-engine", Engine("crash"), "name=B", "-games", "200",
                  "-sprt", "elo0=0", "elo1=5", "-results", "g.json" }),
        0)
        << err;
    EXPECT_NE(out.find("H1 was accepted"), std::string::npos) << out;
    EXPECT_LT(ReadGames(folder_ / "g.json").size(), 200u);
}

TEST_F(Runner, StartUpErrorsExitWithOneBeforeAnyGame)
{
    // Three start-up errors must each exit with 1: an engine that cannot start, a misspelled
    // option and a bad opening line.
    EXPECT_EQ(Run({ "-engine", "cmd=no-such-engine", "-engine", Engine("legal"), "-results", "g.json" }), 1);
    EXPECT_NE(err.find("no-such-engine"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder_ / "g.json"));
    EXPECT_EQ(Run({ "-engine", Engine("legal"), "-engine", Engine("random"), "name=r", "-gmaes", "2" }), 1);
    EXPECT_NE(err.find("unknown option \"-gmaes\""), std::string::npos);
    WriteFile("bad.txt", "f5d6\nf5zz\n");
    EXPECT_EQ(
        Run({ "-engine", Engine("legal"), "-engine", Engine("random"), "name=r", "-openings", "file=bad.txt" }), 1);
    EXPECT_NE(err.find("bad.txt:2:"), std::string::npos) << err;
}

TEST_F(Runner, ResultsOfAnotherScheduleAreNotMixedIn)
{
    const std::vector<std::string> engines { "-engine", Engine("legal"), "name=A", "-engine", Engine("crash"), "name=B",
        "-results", "g.json", "-srand", "3" };
    std::vector<std::string> first = engines;
    first.insert(first.end(), { "-games", "2" });
    ASSERT_EQ(Run(first), 0) << err;
    EXPECT_EQ(Run(first), 1); // an existing file without -resume
    EXPECT_NE(err.find("-resume"), std::string::npos);
    std::vector<std::string> other = engines;
    other.insert(other.end(), { "-games", "4", "-resume" });
    // Four games make another schedule than the two already in g.json, so -resume refuses, and the
    // file keeps its two games.
    EXPECT_EQ(Run(other), 1);
    EXPECT_NE(err.find("another schedule"), std::string::npos) << err;
    EXPECT_EQ(ReadGames(folder_ / "g.json").size(), 2u);
}

// Ctrl-C stops the engines, keeps the finished games and says how to go on;
// -resume plays only what is missing.
TEST_F(Runner, InterruptKeepsFinishedGamesAndResumeCompletesTheRun)
{
    // An engine that plays until a file appears, then hangs.
    const std::string hold = (folder_ / "hold").string();
    // The script checks for the hold file each time the runner starts the engine. Once the file
    // exists, new engines hang and carry a pid marker.
    WriteFile("engine.sh",
        "#!/bin/sh\nif [ -e '" + hold + "' ]; then exec '" + TEST_ENGINE + "' hang marker-int-"
            + std::to_string(getpid()) + "; fi\nexec '" + TEST_ENGINE + "' legal\n");
    // owner_all sets the execute bit the script needs to run as an engine command.
    fs::permissions(folder_ / "engine.sh", fs::perms::owner_all);
    // st=inf removes the move time limit, so a hanging engine stays in its game until the
    // interrupt instead of losing on time.
    const std::vector<std::string> arguments { "-engine", "cmd=" + (folder_ / "engine.sh").string(), "name=S",
        "-engine", Engine("random"), "name=R", "-games", "4", "-each", "st=inf", "-results", "g.json" };
    std::vector<std::string> words { TAVLON_MATCH };
    words.insert(words.end(), arguments.begin(), arguments.end());
    // argv points into the strings of words, so words must outlive posix_spawn.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // posix_spawn is used rather than std::system because it gives the child's pid, which kill
    // needs to send SIGINT to tavlon-match itself.
    const std::string outPath = (folder_ / "out.txt").string(), errPath = (folder_ / "err.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The chdir action is a glibc extension. It makes the relative paths in the arguments resolve
    // inside the test's folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, TAVLON_MATCH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Once a game is in, the engine starts to hang; then the user presses Ctrl-C.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits at most 60 seconds for the first finished game, checking every 20 ms.
    while (ReadGames(folder_ / "g.json").empty() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    WriteFile("hold", "");
    // The pause lets the runner start a game with an engine that now hangs, so the interrupt lands
    // while a game is unfinished.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit status 2 is how tavlon-match reports an interrupted run.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string said = ReadText(errPath);
    EXPECT_NE(said.find("To resume: tavlon-match"), std::string::npos) << said;
    EXPECT_NE(said.find("-resume -srand "), std::string::npos) << said;
    const size_t kept = ReadGames(folder_ / "g.json").size();
    // At least the game seen above was kept, and at least one of the four games is still missing.
    EXPECT_GE(kept, 1u);
    EXPECT_LT(kept, 4u);
    // The hanging engines were stopped together with the run.
    EXPECT_FALSE(ProcessWithWordExists("marker-int-" + std::to_string(getpid())));

    // Without the hold file, the resumed engines play instead of hanging.
    fs::remove(hold);
    std::vector<std::string> resume = arguments;
    resume.push_back("-resume");
    ASSERT_EQ(Run(resume), 0) << err;
    EXPECT_NE(out.find("(" + std::to_string(kept) + " already played)"), std::string::npos) << out;
    std::set<int> numbers;
    for (const json& game : ReadGames(folder_ / "g.json"))
        EXPECT_TRUE(numbers.insert(game["game"].get<int>()).second);
    EXPECT_EQ(numbers, (std::set<int> { 1, 2, 3, 4 }));
}

TEST_F(Runner, NboardAdapterPlaysForTheWindow)
{
    // The position as the window writes it for White: "1" are White's discs.
    WriteFile("tavlon.in",
        "........\r\n........\r\n........\r\n...01...\r\n...10...\r\n........\r\n........\r\n........\r\n");
    const std::string run = "cd " + Quote(folder_.string()) + " && " + Quote(TAVLON_NBOARD) + " " + Quote(TEST_ENGINE);
    // The adapter reads tavlon.in from its working folder and writes its answer to tavlon.out
    // there.
    EXPECT_EQ(std::system((run + " nboard good 2>/dev/null").c_str()), 0);
    EXPECT_EQ(ReadText(folder_ / "tavlon.out"), "20\r\n"); // the first legal square, as the file protocol writes it
    // The garbage engine makes the adapter exit with a nonzero status, yet it still writes "none".
    EXPECT_NE(std::system((run + " nboard garbage 2>/dev/null").c_str()), 0);
    EXPECT_EQ(ReadText(folder_ / "tavlon.out"), "none\r\n"); // read by the referee as no number
}

TEST_F(Runner, NboardThroughTheAdapterPlaysTheSameGame)
{
    const json direct = OneGame({ Engine("nboard good"), "proto=nboard" });
    // The adapter wraps the same engine for the runner without proto=nboard. Its results go to
    // again.json because games.json already holds the direct game.
    const json adapted = OneGame({ std::string("cmd=\"") + TAVLON_NBOARD + "\" \"" + TEST_ENGINE + "\" nboard good" },
        { "-results", "again.json" });
    const std::vector<json> again = ReadGames(folder_ / "again.json");
    ASSERT_EQ(again.size(), 1u);
    // Both ways of running the engine must end with the same message after the same number of
    // moves.
    EXPECT_EQ(again[0]["message"], direct["message"]);
    EXPECT_EQ(again[0]["moves"].size(), direct["moves"].size());
    (void)adapted;
}

TEST_F(Runner, SampleEngineAgainstARandomMover)
{
    // The sample engine must finish legal games against random moves.
    ASSERT_EQ(Run({ "-engine", std::string("cmd=") + TAVLON_ENGINE, "name=sample", "-engine", Engine("random"),
                  "name=random", "-games", "2", "-openings", "random", "plies=4", "-results", "g.json" }),
        0)
        << err;
    const std::vector<json> games = ReadGames(folder_ / "g.json");
    ASSERT_EQ(games.size(), 2u);
    for (const json& game : games)
        EXPECT_TRUE(game["end"] == "full board" || game["end"] == "two passes") << game["message"];
    EXPECT_NE(out.find("Score of sample vs random: "), std::string::npos);
    EXPECT_NE(out.find("Elo difference: "), std::string::npos);
}

TEST(RunnerProgram, LinksNoQt)
{
    // ldd lists the shared libraries the binary loads, and any name containing "Qt" fails the
    // test. The list goes to ldd.txt in the current directory and is removed once read.
    const std::string command = std::string("ldd ") + TAVLON_MATCH + " > ldd.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string libraries = ReadText("ldd.txt");
    fs::remove("ldd.txt");
    EXPECT_EQ(libraries.find("Qt"), std::string::npos) << libraries;
}

// The box as tavlon-match uses it.

namespace {

// AddressSanitizer reserves far more address space than any mem= allows, so
// its builds run boxed engines without that one limit.
#ifdef TAVLON_SANITIZED
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

// The settings of a boxed engine, mem= lifted where the sanitizers need it.
std::vector<std::string> Boxed(const std::string& engine, std::vector<std::string> limits = {})
{
    // Each boxed engine gets sandbox=on. mem=inf comes before the caller's limits, so a limit
    // passed in follows it.
    std::vector<std::string> settings { Engine(engine), "sandbox=on" };
    if (Sanitized)
        settings.push_back("mem=inf");
    settings.insert(settings.end(), limits.begin(), limits.end());
    return settings;
}

struct BoxedLossCase {
    const char* name;
    const char* engine; // the test engine's mode and its argument
    const char* limit;
    const char* end;
};

// Lets googletest print a case by its name in failure output instead of as raw bytes.
void PrintTo(const BoxedLossCase& loss, std::ostream* out)
{
    *out << loss.name;
}

class BoxedLoss : public Runner, public testing::WithParamInterface<BoxedLossCase> { };

} // namespace

TEST_P(BoxedLoss, LosesTheGameNamingTheLimitItBroke)
{
    const BoxedLossCase& loss = GetParam();
    // rfind at position 0 tests whether the limit starts with "mem=".
    if (Sanitized && std::string(loss.limit).rfind("mem=", 0) == 0)
        GTEST_SKIP() << "mem= cannot hold an engine built with AddressSanitizer";
    // The boxed engine plays White, so breaking its limit makes White lose and Black win.
    const json game = OneGame(Boxed(loss.engine, { loss.limit }));
    EXPECT_EQ(game["end"], loss.end);
    EXPECT_EQ(game["message"], std::string("White ") + loss.end);
    EXPECT_EQ(game["winner"], "black");
}

INSTANTIATE_TEST_SUITE_P(Limits, BoxedLoss,
    testing::Values(BoxedLossCase { "AllocatesPastItsMemory", "allocate 1024", "mem=256M", "exceeds memory" },
        BoxedLossCase { "SpinsPastItsProcessorTime", "spin 60", "cpu=1", "exceeds CPU time" },
        BoxedLossCase { "WritesAFilePastItsSize", "write-big 8", "fsize=1M", "exceeds file size" }),
    [](const testing::TestParamInfo<BoxedLossCase>& info) { return std::string(info.param.name); });

TEST_F(Runner, BoxedEnginePlaysAsUnboxedAndEveryMoveTellsWhatItUsed)
{
    const json bare = OneGame({ Engine("legal") });
    // games.json is removed so the second OneGame finds no results file from the first and starts
    // a fresh run.
    fs::remove(folder_ / "games.json");
    const json boxed = OneGame(Boxed("legal"));
    ASSERT_FALSE(boxed["moves"].empty());
    ASSERT_EQ(boxed["moves"].size(), bare["moves"].size());
    for (size_t i = 0; i < boxed["moves"].size(); ++i) {
        const json& move = boxed["moves"][i];
        // The sandbox must not change what the engine answers, move by move.
        EXPECT_EQ(move["answer"], bare["moves"][i]["answer"]);
        EXPECT_GE(move["cpu"].get<double>(), 0.0);
        // A boxed engine reports a peak memory above zero for each move.
        EXPECT_GT(move["peak_memory_kib"].get<long long>(), 0);
    }
    EXPECT_EQ(boxed["end"], bare["end"]);
    EXPECT_EQ(boxed["discs"], bare["discs"]);
}

TEST_F(Runner, BoxedEngineCannotWriteOutsideItsGameFolder)
{
    const fs::path outside = folder_ / "outside";
    // The path lies in the test's folder but outside the engine's game folder.
    const json game = OneGame(Boxed("write-outside " + outside.string()));
    EXPECT_FALSE(fs::exists(outside));
    // The refused write must neither create the file nor end the game by making the engine exit.
    EXPECT_NE(game["end"], "engine ended");
}

TEST_F(Runner, CheckSandboxSaysWhatThisMachineSupports)
{
    // --check-sandbox only reports what the machine supports; it plays no game.
    EXPECT_EQ(Run({ "--check-sandbox" }), 0) << out << err;
    EXPECT_NE(out.find("files: yes"), std::string::npos) << out;
    EXPECT_NE(out.find("sandbox=on: available"), std::string::npos) << out;
}

TEST_F(Runner, SandboxOnStopsAtStartInOneLineWhenTheKernelHasNoLandlock)
{
    // The filter is loaded in a forked child, so the test process keeps its own system calls. The
    // shell and tavlon-match that Run starts inherit the filter.
    const pid_t pid = fork();
    if (pid == 0) {
        scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
        // landlock_create_ruleset then fails with ENOSYS, as it does on a kernel without Landlock.
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), seccomp_syscall_resolve_name("landlock_create_ruleset"), 0);
        // A child that cannot load the filter exits with 2, which fails the status check below.
        if (seccomp_load(filter) != 0)
            _exit(2);
        std::vector<std::string> arguments { "-engine", Engine("legal"), "-engine", Engine("legal"), "name=other",
            "-each", "sandbox=on", "-games", "1", "-results", "games.json", "-logs", "logs" };
        // _exit leaves the child without running the test framework's exit handlers. Run's output
        // files reach the parent through the shared folder_.
        _exit(Run(arguments));
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const std::string said = ReadText(folder_ / "err.txt");
    // The message must start at the first byte of standard error. Exactly one newline means it is
    // the only line.
    EXPECT_EQ(said.find("tavlon-match: sandbox=on: the kernel offers no Landlock"), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // No game was played, so no games can be read.
    EXPECT_TRUE(ReadGames(folder_ / "games.json").empty());
}
