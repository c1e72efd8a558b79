// A tournament cut into shards: each plays its slice, a rerun resumes it.

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "MatchProgram.h"

using nlohmann::json;

namespace {

// Returns a copy of arguments with more appended, so one base list can feed several runs.
std::vector<std::string> With(std::vector<std::string> arguments, const std::vector<std::string>& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The games by number, without what differs from run to run: times, what the
// engines used, and the shard that played them.
std::map<int, json> ByNumber(const std::vector<json>& games)
{
    // Each game is taken by value, so erasing its fields leaves the caller's games untouched.
    std::map<int, json> numbered;
    for (json game : games) {
        for (json& move : game["moves"])
            for (const char* measured : { "time", "cpu", "peak_memory_kib" })
                move.erase(measured);
        game.erase("shard");
        // Games are keyed by number, so two lists compare equal only if the same numbers hold the
        // same games. A repeated number keeps the later game.
        numbered[game["game"].get<int>()] = game;
    }
    return numbered;
}

class Shards : public MatchProgram { };

} // namespace

TEST_F(Shards, TogetherPlayEveryGameOfTheScheduleOnceAndKeepEachPairTogether)
{
    // The whole round robin in one run serves as the reference.
    ASSERT_EQ(Run(With(RoundRobin(), { "-results", "all.json" })), 0) << err_;
    std::map<int, json> shards;
    std::map<int, int> shardOfPair;
    // The 12-game schedule is cut into three shards of 4 games each.
    for (int index = 0; index < 3; ++index) {
        const std::string file = "shard" + std::to_string(index) + ".json";
        ASSERT_EQ(Run(With(RoundRobin(), { "-shard", std::to_string(index) + "/3", "-results", file })), 0) << err_;
        EXPECT_NE(out_.find("Games: 4 of 12 in shard " + std::to_string(index) + "/3"), std::string::npos) << out_;
        for (const json& game : ReadGames(folder_ / file)) {
            EXPECT_EQ(game["shard"], std::to_string(index) + "/3");
            // emplace fails on a game number that an earlier shard already played.
            EXPECT_TRUE(shards.emplace(game["game"].get<int>(), game).second) << "game " << game["game"] << " twice";
            // The first shard to play a pair is recorded. A later game of that pair from another
            // shard then finds a different index.
            const auto [place, added] = shardOfPair.emplace(game["pair"].get<int>(), index);
            EXPECT_EQ(place->second, index) << "pair " << game["pair"] << " split";
        }
    }
    const std::map<int, json> whole = ByNumber(ReadGames(folder_ / "all.json"));
    EXPECT_EQ(whole.size(), 12u);
    std::vector<json> played;
    for (const auto& [number, game] : shards)
        played.push_back(game);
    // Once times and shard labels are gone, the shards put together must equal the single run.
    EXPECT_EQ(ByNumber(played), whole);
}

// A task that failed midway is run again with the same options: it plays only
// what its results file lacks.
TEST_F(Shards, ARerunResumesTheShardFromItsResultsFile)
{
    const auto shard = With(RoundRobin(), { "-shard", "1/3", "-results", "shard.json" });
    ASSERT_EQ(Run(shard), 0) << err_;
    const std::map<int, json> whole = ByNumber(ReadGames(folder_ / "shard.json"));
    ASSERT_EQ(whole.size(), 4u);
    const std::string text = ReadText(folder_ / "shard.json");
    // Keeps only the first line (one game) and its newline, as a task stopped after its first game
    // would leave the file.
    std::ofstream(folder_ / "shard.json", std::ios::binary | std::ios::trunc) << text.substr(0, text.find('\n') + 1);

    ASSERT_EQ(Run(With(shard, { "-resume" })), 0) << err_;
    // The rerun plays the other three games, and they must match those of the first run.
    EXPECT_NE(out_.find("(1 already played)"), std::string::npos) << out_;
    EXPECT_EQ(ByNumber(ReadGames(folder_ / "shard.json")), whole);
}

TEST_F(Shards, AShardDoesNotResumeAnotherShardsResults)
{
    ASSERT_EQ(Run(With(RoundRobin(), { "-shard", "1/3", "-results", "shard.json" })), 0) << err_;
    // The same results file under a different shard is refused with exit 1, and the file keeps its
    // four games.
    EXPECT_EQ(Run(With(RoundRobin(), { "-shard", "2/3", "-results", "shard.json", "-resume" })), 1);
    EXPECT_NE(err_.find("holds games of shard 1/3, not of shard 2/3"), std::string::npos) << err_;
    EXPECT_EQ(ReadGames(folder_ / "shard.json").size(), 4u);
}

namespace {

struct TournamentCase {
    const char* name;
    std::vector<std::string> arguments;
};

class MergedShards : public MatchProgram, public testing::WithParamInterface<TournamentCase> {
protected:
    // Plays the tournament in shards; their results files.
    std::vector<std::string> PlayShards(const std::vector<std::string>& arguments, int count)
    {
        std::vector<std::string> files;
        for (int index = 0; index < count; ++index) {
            files.push_back("shard" + std::to_string(index) + ".json");
            // Each shard runs two games at a time and writes its own numbered results file.
            EXPECT_EQ(Run(With(arguments,
                          { "-shard", std::to_string(index) + "/" + std::to_string(count), "-concurrency", "2",
                              "-results", files.back() })),
                0)
                << err_;
        }
        return files;
    }
    int Merge(const std::vector<std::string>& files) { return Run(With({ "-merge" }, files)); }
};

} // namespace

// Elo with its interval, the pentanomial and the SPRT state, or the ranking
// table: what one run prints at its end.
TEST_P(MergedShards, PrintTheStandingsOfOneRunOverAllTheGames)
{
    // The single run is the reference, and Standings keeps the standings it printed.
    ASSERT_EQ(Run(With(GetParam().arguments, { "-ratinginterval", "0" })), 0) << err_;
    const std::string oneRun = Standings(out_);
    const std::vector<std::string> files = PlayShards(GetParam().arguments, 3);
    ASSERT_EQ(Merge(files), 0) << err_;
    // The merged output must equal those standings exactly.
    EXPECT_EQ(out_, oneRun);
    EXPECT_NE(err_.find("Merged"), std::string::npos) << err_;
}

INSTANTIATE_TEST_SUITE_P(Tournaments, MergedShards,
    testing::Values(TournamentCase { "RoundRobinOfThree", RoundRobin() }, TournamentCase { "TwoEngines", TwoEngines() },
        // The SPRT accepts H1 after two games: the merge counts up to there, as one run stops there.
        TournamentCase {
            "TwoEnginesWithAnSprtThatStopsEarly", With(TwoEngines(), { "-sprt", "elo0=-400", "elo1=400" }) }),
    [](const testing::TestParamInfo<TournamentCase>& info) { return info.param.name; });

TEST_F(Shards, MergeRefusesFilesOfTwoSchedules)
{
    ASSERT_EQ(Run(With(RoundRobin(), { "-shard", "0/2", "-results", "a.json" })), 0) << err_;
    std::vector<std::string> other = RoundRobin();
    *std::find(other.begin(), other.end(), "7") = "8";
    ASSERT_EQ(Run(With(other, { "-shard", "1/2", "-results", "b.json" })), 0) << err_;
    EXPECT_EQ(Run({ "-merge", "a.json", "b.json" }), 1);
    EXPECT_NE(err_.find("b.json holds games of another schedule than a.json"), std::string::npos) << err_;
    // A refused merge prints no standings.
    EXPECT_EQ(out_, "");
}

TEST_F(Shards, MergeNamesTheMissingGamesAndPrintsWhatItHas)
{
    for (const char* shard : { "0/3", "2/3" })
        ASSERT_EQ(Run(With(RoundRobin(), { "-shard", shard, "-results", std::string("s") + shard[0] + ".json" })), 0)
            << err_;
    // lost.json does not exist. The merge still reports on the two files it could read and exits
    // with 2.
    EXPECT_EQ(Run({ "-merge", "s0.json", "lost.json", "s2.json" }), 2);
    EXPECT_NE(err_.find("cannot read lost.json"), std::string::npos) << err_;
    // With shards 0 and 2 read, the four games of shard 1, numbered 5 to 8, are missing.
    EXPECT_NE(err_.find("Missing games: 5-8 (4 of 12)"), std::string::npos) << err_;
    EXPECT_NE(out_.find("Rank Name"), std::string::npos) << out_;
}

TEST_F(Shards, MergeRefusesAGameTwice)
{
    ASSERT_EQ(Run(With(RoundRobin(), { "-shard", "0/3", "-results", "s0.json" })), 0) << err_;
    // The copy holds the same games, so game 1 is found in both files.
    std::filesystem::copy_file(folder_ / "s0.json", folder_ / "again.json");
    EXPECT_EQ(Run({ "-merge", "s0.json", "again.json" }), 1);
    EXPECT_NE(err_.find("game 1 is in s0.json and in again.json"), std::string::npos) << err_;
}

// Every task must compute the same schedule: a run without -srand gets one,
// written into the job script. The results folder is made for the tasks.
TEST_F(Shards, SlurmWritesAJobArrayWithTheSeedFixedAndAMergeJob)
{
    std::vector<std::string> arguments = RoundRobin();
    // Removes -srand and its value, up to the last two arguments, so the run has to pick a seed
    // itself.
    arguments.erase(std::find(arguments.begin(), arguments.end(), "-srand"), arguments.end() - 2);
    ASSERT_EQ(Run(With(arguments, { "-results", "run/games.json", "-recordout", "games.ggf", "-slurm", "3" })), 0)
        << err_;
    // Takes the text between "(seed " and the first ')'. For output ending "(seed 42)" that gives
    // "42".
    const std::string seed = out_.substr(out_.find("(seed ") + 6, out_.find(')') - out_.find("(seed ") - 6);
    const std::string shards = ReadText(folder_ / "run/games.shards.sbatch");
    // The array script runs tasks 0 to 2 with the fixed seed. Each task gets its own shard,
    // results file and record file, and resumes when rerun.
    for (const std::string& part : { std::string("#SBATCH --array=0-2\n"), "-srand " + seed + " ",
             std::string("-shard \"$SLURM_ARRAY_TASK_ID\"/3 "),
             std::string("-results run/games.shard-\"$SLURM_ARRAY_TASK_ID\"-of-3.json -resume"),
             std::string("-recordout games.shard-\"$SLURM_ARRAY_TASK_ID\"-of-3.ggf"),
             std::string("/run/games.slurm-%A_%a.out\n") })
        EXPECT_NE(shards.find(part), std::string::npos) << part << " not in\n" << shards;
    // The merge script lists the three shard files in task order.
    EXPECT_NE(ReadText(folder_ / "run/games.merge.sbatch")
                  .find("-merge run/games.shard-0-of-3.json run/games.shard-1-of-3.json run/games.shard-2-of-3.json\n"),
        std::string::npos);
    // -slurm only writes the scripts: no game is played, so no results file appears.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "run/games.json"));
}

TEST_F(Shards, SlurmRefusesMoreTasksThanGamePairs)
{
    // RoundRobin's 12 games form 6 pairs. Seven tasks would leave one task without a pair, so the
    // run refuses with exit 1.
    EXPECT_EQ(Run(With(RoundRobin(), { "-results", "games.json", "-slurm", "7" })), 1);
    EXPECT_NE(err_.find("only 6 game pairs"), std::string::npos) << err_;
    // A refused -slurm writes no script.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "games.shards.sbatch"));
}

// A task killed while it wrote a game leaves that line cut short: the rerun
// plays that game again.
TEST_F(Shards, ARerunPlaysAgainTheGameWhoseLineWasCutShort)
{
    const auto shard = With(RoundRobin(), { "-shard", "1/3", "-results", "shard.json" });
    ASSERT_EQ(Run(shard), 0) << err_;
    const std::map<int, json> whole = ByNumber(ReadGames(folder_ / "shard.json"));
    const std::string text = ReadText(folder_ / "shard.json");
    // Keeps the first line whole plus the next 39 bytes, which leaves the second game's line cut
    // in the middle.
    std::ofstream(folder_ / "shard.json", std::ios::binary | std::ios::trunc) << text.substr(0, text.find('\n') + 40);

    ASSERT_EQ(Run(With(shard, { "-resume" })), 0) << err_;
    // The cut line is reported by its line number and dropped, so only the first game counts as
    // already played.
    EXPECT_NE(err_.find("shard.json:2 was cut short"), std::string::npos) << err_;
    EXPECT_NE(out_.find("(1 already played)"), std::string::npos) << out_;
    EXPECT_EQ(ByNumber(ReadGames(folder_ / "shard.json")), whole);
}
