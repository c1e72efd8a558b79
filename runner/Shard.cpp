#include "Shard.h"

#include <charconv>
#include <cstdlib>
#include <map>

#include "Schedule.h"

namespace {

bool ParseCount(const std::string& text, long& value)
{
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    return failure == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The task's place in a job array, from the variables Slurm sets for it.
bool ShardFromSlurm(Shard& shard, std::string& error)
{
    long values[4] = {};
    const char* names[4]
        = { "SLURM_ARRAY_TASK_ID", "SLURM_ARRAY_TASK_COUNT", "SLURM_ARRAY_TASK_MIN", "SLURM_ARRAY_TASK_MAX" };
    for (int i = 0; i < 4; ++i) {
        const char* value = std::getenv(names[i]);
        if (!value) {
            error = std::string("-shard slurm: ") + names[i] + " is not set; run it as a task of a Slurm job array";
            return false;
        }
        if (!ParseCount(value, values[i]) || values[i] < 0) {
            error = std::string("-shard slurm: ") + names[i] + "=" + value + " is not a task number";
            return false;
        }
    }
    const auto [id, count, low, high] = values;
    // Gaps in the ids (--array=0-9:2, 1,5) would leave slices unplayed.
    if (count < 1 || high - low + 1 != count || id < low || id > high) {
        error
            = "-shard slurm: the array's task ids must run without gaps (--array=0-" + std::to_string(count - 1) + ")";
        return false;
    }
    shard = { int(id - low), int(count) };
    return true;
}

} // namespace

bool ParseShard(const std::string& text, Shard& shard, std::string& error)
{
    if (text == "slurm")
        return ShardFromSlurm(shard, error);
    const size_t slash = text.find('/');
    long index = -1, count = 0;
    if (slash == std::string::npos || !ParseCount(text.substr(0, slash), index)
        || !ParseCount(text.substr(slash + 1), count) || count < 1 || count > 1000000 || index < 0 || index >= count) {
        error = "-shard " + text + ": give I/N with 0 <= I < N, or slurm";
        return false;
    }
    shard = { int(index), int(count) };
    return true;
}

std::string ShardName(const Shard& shard)
{
    return std::to_string(shard.index) + "/" + std::to_string(shard.count);
}

namespace {

// The unit of each game: a game pair, or a game of its own, numbered in the
// order of their first games.
std::vector<int> Units(const std::vector<ScheduledGame>& games, int& count)
{
    std::vector<int> units;
    std::map<int, int> pairs;
    count = 0;
    for (const ScheduledGame& game : games) {
        if (game.pair < 0) {
            units.push_back(count++);
            continue;
        }
        const auto [found, added] = pairs.emplace(game.pair, count);
        if (added)
            ++count;
        units.push_back(found->second);
    }
    return units;
}

} // namespace

int ShardUnits(const std::vector<ScheduledGame>& games)
{
    int count = 0;
    Units(games, count);
    return count;
}

std::vector<int> ShardGames(const std::vector<ScheduledGame>& games, const Shard& shard)
{
    int count = 0;
    const std::vector<int> units = Units(games, count);
    std::vector<int> numbers;
    if (count == 0)
        return numbers;
    for (size_t i = 0; i < games.size(); ++i)
        // Unit u goes to slice floor(u * N / units): consecutive runs whose sizes differ by at most one.
        if (int(long(units[i]) * shard.count / count) == shard.index)
            numbers.push_back(games[i].number);
    return numbers;
}
