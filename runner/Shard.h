#pragma once

// One of N disjoint slices of a run's schedule, so that a tournament can be
// spread over the tasks of a cluster's job array and merged afterwards.

#include <string>
#include <vector>

struct ScheduledGame;

struct Shard {
    int index = 0; // 0-based
    int count = 1;
};

// "I/N", or "slurm" for the job array's own task id and count. False, with a
// one-line reason, for anything else.
bool ParseShard(const std::string& text, Shard& shard, std::string& error);
// "I/N".
std::string ShardName(const Shard& shard);

// How many slices a schedule can be cut into: its game pairs, and the games
// that belong to no pair.
int ShardUnits(const std::vector<ScheduledGame>& games);
// The numbers of the games in a slice, in schedule order. The slices of one
// schedule are disjoint, together hold every game, differ in size by at most
// one unit, and never split a game pair.
std::vector<int> ShardGames(const std::vector<ScheduledGame>& games, const Shard& shard);
