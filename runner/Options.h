#pragma once

// The runner's command line: engines, schedule, openings, output.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Shard.h"
#include "launcher/Sandbox.h"

enum class Protocol { File, Nboard };

struct EngineEntry {
    std::string name;
    std::string cmd;
    std::vector<std::string> args;
    Protocol proto = Protocol::File;
    double st = 10; // seconds a move; 0 means no limit
    int timemarginMs = 0;
    int depth = 12; // sent to NBoard engines
    bool restart = true; // NBoard engines: a fresh process every game
    // sandbox=on: every start of the engine is boxed with these limits; cpu=
    // defaults to the move's time limit.
    bool sandbox = false;
    BoxLimits box;
    bool cpuGiven = false;
    std::string boxProgram; // found when the run starts
    // Every KEY=VALUE as given, so later options can read their own.
    std::vector<std::pair<std::string, std::string>> settings;
    // The program as found when the run started, then the arguments.
    std::vector<std::string> words;
};

struct OpeningsChoice {
    enum class Source { None, File, Random } source = Source::None;
    std::string file;
    bool randomOrder = false;
    int start = 1;
    bool reflect = true;
    int plies = 0;
};

struct SprtHypotheses {
    double elo0 = 0, elo1 = 5, alpha = 0.05, beta = 0.05;
};

enum class Tournament { RoundRobin, Gauntlet };

struct RunOptions {
    std::vector<EngineEntry> engines;
    int games = 2;
    int rounds = 1;
    bool repeat = true;
    int concurrency = 1;
    std::optional<std::uint64_t> seed;
    OpeningsChoice openings;
    Tournament tournament = Tournament::RoundRobin;
    int ratingInterval = 10;
    std::optional<SprtHypotheses> sprt;
    std::string results;
    std::string recordOut;
    bool resume = false;
    std::string logs;
    std::optional<Shard> shard; // only this slice of the schedule
    int slurmTasks = 0; // write a Slurm job array of this many shards instead of playing
    bool submit = false; // and submit it
    bool help = false;
    bool checkSandbox = false;
};

// Parses the arguments after the program's name. False, with a one-line
// reason in error, for anything that cannot start a run.
bool ParseOptions(const std::vector<std::string>& arguments, RunOptions& options, std::string& error);

// Finds every engine's program from the folder the runner started in, and the
// box program when an engine is boxed. False, naming the engine, when one
// cannot be found, or saying what is missing when this machine cannot box.
bool ResolveEngines(RunOptions& options, std::string& error);

// The --help text: every option with its default.
std::string HelpText();
