// A tournament cut into shards: each plays its slice, a rerun resumes it.

#include <fstream>
#include <map>
#include <set>

#include "MatchProgram.h"

using nlohmann::json;

namespace {

std::vector<std::string> With(std::vector<std::string> arguments, const std::vector<std::string>& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The games by number, without what differs from run to run: times, and the
// shard that played them.
std::map<int, json> ByNumber(const std::vector<json>& games)
{
    std::map<int, json> numbered;
    for (json game : games) {
        for (json& move : game["moves"])
            move.erase("time");
        game.erase("shard");
        numbered[game["game"].get<int>()] = game;
    }
    return numbered;
}

class Shards : public MatchProgram { };

} // namespace

TEST_F(Shards, TogetherPlayEveryGameOfTheScheduleOnceAndKeepEachPairTogether)
{
    ASSERT_EQ(Run(With(RoundRobin(), { "-results", "all.json" })), 0) << err_;
    std::map<int, json> shards;
    std::map<int, int> shardOfPair;
    for (int index = 0; index < 3; ++index) {
        const std::string file = "shard" + std::to_string(index) + ".json";
        ASSERT_EQ(Run(With(RoundRobin(), { "-shard", std::to_string(index) + "/3", "-results", file })), 0) << err_;
        EXPECT_NE(out_.find("Games: 4 of 12 in shard " + std::to_string(index) + "/3"), std::string::npos) << out_;
        for (const json& game : ReadGames(folder_ / file)) {
            EXPECT_EQ(game["shard"], std::to_string(index) + "/3");
            EXPECT_TRUE(shards.emplace(game["game"].get<int>(), game).second) << "game " << game["game"] << " twice";
            const auto [place, added] = shardOfPair.emplace(game["pair"].get<int>(), index);
            EXPECT_EQ(place->second, index) << "pair " << game["pair"] << " split";
        }
    }
    const std::map<int, json> whole = ByNumber(ReadGames(folder_ / "all.json"));
    EXPECT_EQ(whole.size(), 12u);
    std::vector<json> played;
    for (const auto& [number, game] : shards)
        played.push_back(game);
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
    std::ofstream(folder_ / "shard.json", std::ios::binary | std::ios::trunc) << text.substr(0, text.find('\n') + 1);

    ASSERT_EQ(Run(With(shard, { "-resume" })), 0) << err_;
    EXPECT_NE(out_.find("(1 already played)"), std::string::npos) << out_;
    EXPECT_EQ(ByNumber(ReadGames(folder_ / "shard.json")), whole);
}

TEST_F(Shards, AShardDoesNotResumeAnotherShardsResults)
{
    ASSERT_EQ(Run(With(RoundRobin(), { "-shard", "1/3", "-results", "shard.json" })), 0) << err_;
    EXPECT_EQ(Run(With(RoundRobin(), { "-shard", "2/3", "-results", "shard.json", "-resume" })), 1);
    EXPECT_NE(err_.find("holds games of shard 1/3, not of shard 2/3"), std::string::npos) << err_;
    EXPECT_EQ(ReadGames(folder_ / "shard.json").size(), 4u);
}
