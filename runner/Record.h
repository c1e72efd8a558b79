#pragma once

// A finished game as the runner keeps it: one JSON line in the results, one
// GGF record for the game's usual tools.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Openings.h"
#include "Options.h"
#include "verdict/Verdict.h"

struct MoveRecord {
    int colour = 0;
    int answer = 0; // the square, 0 for a pass, or what the engine gave
    double seconds = 0;
    // What the engine used for the move, with what it started and waited
    // for; negative when not known (an NBoard engine lives across moves).
    double cpuSeconds = -1;
    long long peakKiB = -1;
};

// How a game ended.
enum class GameEnd {
    TwoPasses,
    FullBoard,
    InvalidMove,
    InvalidAnswer,
    FalsePass,
    OnTime,
    EngineEnded,
    // A boxed engine broke a limit.
    ExceedsMemory,
    ExceedsCpuTime,
    ExceedsFileSize,
};

struct GameRecord {
    int number = 0;
    int round = 0;
    int pair = -1;
    std::string black, white; // engine names
    Opening opening;
    std::vector<MoveRecord> moves; // the engines' own turns, after the opening
    GameEnd end = GameEnd::TwoPasses;
    std::string message; // as the window would show it
    int winner = NoWinner;
    DiscCount count;
    std::string schedule; // the identity of the schedule it belongs to
    std::uint64_t seed = 0;
    // What the run's standings need, so that the results files of a run's
    // shards can be checked and counted together without its options.
    int scheduled = 0; // games in the whole schedule
    std::vector<std::string> engines; // in the order given
    bool repeat = true;
    std::optional<SprtHypotheses> sprt;
    std::string shard; // "I/N": the slice of the schedule that played it
};

// The name of an end in the results ("two passes", "on time", ...).
const char* EndName(GameEnd end);
// The end of an engine that broke the box's limit of this name ("exceeds
// memory", ...).
GameEnd LimitEnd(const std::string& broken);
bool IsFaultEnd(GameEnd end);

std::string ToJsonLine(const GameRecord& record);
// False when the line is not a game of ours.
bool FromJsonLine(const std::string& line, GameRecord& record);

// One game in GGF, the engines' names as the players, the real start board,
// every legal move and the result; a refused move is left out.
std::string ToGgf(const GameRecord& record);
// A game so far, as an NBoard engine is given it.
struct GgfPosition {
    std::string black, white;
    const int* start; // the board the moves start from
    int toMove; // who moves first on it
    std::vector<MoveRecord> moves;
    double secondsLeft = 0; // the clock of the side to move; 0 for none
};
std::string GgfGame(const GgfPosition& position);
