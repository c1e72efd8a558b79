#pragma once

// The whole schedule of a run, computed the same from the same options and
// seed, so that every game has a stable number.

#include <cstdint>
#include <string>
#include <vector>

#include "Openings.h"
#include "Options.h"

struct ScheduledGame {
    int number = 0; // 1-based, in schedule order
    int round = 0; // 1-based
    int black = 0, white = 0; // engine indexes
    int pair = -1; // the game pair (one opening, colours swapped); -1 without -repeat
    Opening opening;
};

struct Schedule {
    std::vector<ScheduledGame> games;
    std::uint64_t seed = 0;
    std::string identity; // differs between schedules that differ
};

// The pairings as engine indexes, first engine first.
std::vector<std::pair<int, int>> Pairings(const RunOptions& options);

// False, with the reason, when the openings cannot be read.
bool MakeSchedule(const RunOptions& options, std::uint64_t seed, Schedule& schedule, std::string& error);
