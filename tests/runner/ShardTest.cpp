/*
 * Tests how schedules are split into shards and how shard text is parsed. ShardGames must put each
 * game in exactly one shard and keep both games of a pair in the same shard. It must also give
 * shards unit counts within one of each other, where a unit is a pair or a lone game, and make
 * each shard a consecutive run of the schedule. ParseShard must accept "I/N" and a "slurm" form
 * read from four Slurm array variables, and each refusal must name a given word.
 */
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "runner/Schedule.h"
#include "runner/Shard.h"

namespace {

// A schedule whose game pairs are the given pair numbers, -1 for a game of its own.
std::vector<ScheduledGame> Games(const std::vector<int>& pairs)
{
    std::vector<ScheduledGame> games;
    for (const int pair : pairs) {
        ScheduledGame game;
        // Numbers start at 1 in schedule order, so game number n sits at games[n - 1], which the
        // slice test relies on.
        game.number = int(games.size()) + 1;
        game.pair = pair;
        games.push_back(game);
    }
    return games;
}

struct SliceCase {
    const char* name;
    std::vector<int> pairs;
    int count;
};

class ShardSlices : public testing::TestWithParam<SliceCase> { };

} // namespace

TEST_P(ShardSlices, HoldEveryGameOnceAndNeverSplitAPair)
{
    const std::vector<ScheduledGame> games = Games(GetParam().pairs);
    std::map<int, int> shardOfGame;
    std::vector<size_t> units;
    for (int index = 0; index < GetParam().count; ++index) {
        const std::vector<int> numbers = ShardGames(games, { index, GetParam().count });
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
        std::set<int> pairs;
        for (const int number : numbers) {
            // emplace fails when the game already has a shard, so a game in two shards fails here;
            // the size check after the loop catches games in no shard.
            EXPECT_TRUE(shardOfGame.emplace(number, index).second) << "game " << number << " twice";
            // A paired game counts by its pair number and a lone game by its negated number, which
            // cannot clash because pair numbers are at least 0 and game numbers at least 1: lone
            // game 3 becomes unit -3.
            pairs.insert(games[size_t(number - 1)].pair >= 0 ? games[size_t(number - 1)].pair : -number);
        }
        units.push_back(pairs.size());
    }
    EXPECT_EQ(shardOfGame.size(), games.size());
    // Every ordered couple of games is compared, so each pair is checked in both directions.
    for (const ScheduledGame& a : games)
        for (const ScheduledGame& b : games)
            if (a.pair >= 0 && a.pair == b.pair) {
                EXPECT_EQ(shardOfGame[a.number], shardOfGame[b.number]) << "pair " << a.pair << " split";
            }
    // PairsSideBySide puts 6 pairs in 4 shards, so the unit counts must be two 2s and two 1s;
    // MoreShardsThanPairs puts 2 pairs in 3 shards, leaving one shard with 0 units.
    const auto [fewest, most] = std::minmax_element(units.begin(), units.end());
    EXPECT_LE(*most - *fewest, 1u);
}

INSTANTIATE_TEST_SUITE_P(Schedules, ShardSlices,
    testing::Values(SliceCase { "PairsSideBySide", { 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5 }, 4 },
        SliceCase { "PairsAcrossRounds", { 0, 0, -1, 1, 2, -1, 1, 2, 3, 3 }, 3 },
        SliceCase { "NoPairs", { -1, -1, -1, -1, -1 }, 2 },
        SliceCase { "AsManyShardsAsPairs", { 0, 0, 1, 1, 2, 2 }, 3 },
        SliceCase { "MoreShardsThanPairs", { 0, 0, 1, 1 }, 3 }, SliceCase { "OneShard", { 0, 0, 1, 1, -1 }, 1 }),
    [](const testing::TestParamInfo<SliceCase>& info) { return info.param.name; });

TEST(ShardSlices, AreConsecutiveRunsOfTheSchedule)
{
    const std::vector<ScheduledGame> games = Games({ 0, 0, 1, 1, 2, 2, 3, 3, 4, 4 });
    // Five pairs over two shards: the first shard gets three pairs (games 1 to 6) and the second
    // gets two pairs (games 7 to 10), each a consecutive run.
    EXPECT_EQ(ShardGames(games, { 0, 2 }), (std::vector<int> { 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ(ShardGames(games, { 1, 2 }), (std::vector<int> { 7, 8, 9, 10 }));
    EXPECT_EQ(ShardUnits(games), 5);
}

namespace {

struct ShardTextCase {
    const char* name;
    const char* text;
    // Slurm's array variables: task id, count, min, max; empty for unset.
    std::vector<const char*> array;
    // An index below 0 marks a case that must be refused, and then only the reason is checked.
    int index, count; // -1: refused
    const char* reason; // a word the refusal names
};

class ShardText : public testing::TestWithParam<ShardTextCase> {
protected:
    void SetUp() override
    {
        const char* names[]
            = { "SLURM_ARRAY_TASK_ID", "SLURM_ARRAY_TASK_COUNT", "SLURM_ARRAY_TASK_MIN", "SLURM_ARRAY_TASK_MAX" };
        // Variables beyond those the case gives are unset, so one case's Slurm values never carry
        // over into the next.
        for (size_t i = 0; i < 4; ++i)
            if (i < GetParam().array.size())
                setenv(names[i], GetParam().array[i], 1);
            else
                unsetenv(names[i]);
    }
};

} // namespace

TEST_P(ShardText, GivesTheSliceOrSaysWhyNot)
{
    Shard shard;
    std::string error;
    const bool parsed = ParseShard(GetParam().text, shard, error);
    if (GetParam().index < 0) {
        EXPECT_FALSE(parsed);
        EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(shard.index, GetParam().index);
    EXPECT_EQ(shard.count, GetParam().count);
    // The name must read back as "I/N", for example "3/4".
    EXPECT_EQ(ShardName(shard), std::to_string(shard.index) + "/" + std::to_string(shard.count));
}

// With task id 5 and a first id of 4, the shard is index 1 of 4. The gapped array has ids 0 to 4,
// which span five, but a count of three, and must be refused.
INSTANTIATE_TEST_SUITE_P(Shards, ShardText,
    testing::Values(ShardTextCase { "FirstOfFour", "0/4", {}, 0, 4, "" },
        ShardTextCase { "LastOfFour", "3/4", {}, 3, 4, "" },
        ShardTextCase { "IndexPastTheCount", "4/4", {}, -1, -1, "0 <= I < N" },
        ShardTextCase { "NoShards", "0/0", {}, -1, -1, "0 <= I < N" },
        ShardTextCase { "NegativeIndex", "-1/4", {}, -1, -1, "0 <= I < N" },
        ShardTextCase { "NotANumber", "a/4", {}, -1, -1, "0 <= I < N" },
        ShardTextCase { "NoCount", "2", {}, -1, -1, "0 <= I < N" },
        ShardTextCase { "SlurmTaskCountedFromTheArraysFirstId", "slurm", { "5", "4", "4", "7" }, 1, 4, "" },
        ShardTextCase { "SlurmArrayFromZero", "slurm", { "0", "8", "0", "7" }, 0, 8, "" },
        ShardTextCase { "SlurmOutsideAnArray", "slurm", {}, -1, -1, "SLURM_ARRAY_TASK_ID is not set" },
        ShardTextCase { "SlurmArrayWithGaps", "slurm", { "4", "3", "0", "4" }, -1, -1, "without gaps" },
        ShardTextCase { "SlurmGarbage", "slurm", { "x", "3", "0", "2" }, -1, -1, "SLURM_ARRAY_TASK_ID=x" }),
    [](const testing::TestParamInfo<ShardTextCase>& info) { return info.param.name; });
