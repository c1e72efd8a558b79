#pragma once

// The engines as players of a game: asked for one move at a time, their
// answers judged afterwards by the same core as the window's.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Options.h"
#include "Record.h"
#include "Wait.h"
#include "launcher/Launcher.h"

struct TurnAnswer {
    enum class Kind { Answered, OnTime, EngineEnded, Stopped } kind = Kind::Answered;
    int answer = 0; // as the answer reader gives it: a number or a negative code
    double seconds = 0;
    // What the engine used, when it was started for this move.
    std::optional<EngineUsage> usage = std::nullopt;
    // The limit a boxed engine broke ("exceeds memory", ...), or empty.
    std::string broken = {};
};

// What a player knows of the game it is in.
struct GameSeat {
    std::string folder; // the engine's own working folder for this game
    int logFd = -1; // where its standard error goes
    int stopFd = -1; // readable when the game is abandoned
    std::string black, white; // the engines' names
};

class Player {
public:
    virtual ~Player() = default;
    virtual void BeginGame(const GameSeat& seat) = 0;
    // The move of colour on board; history holds every move from the start.
    virtual TurnAnswer Play(const int* board, int colour, const std::vector<MoveRecord>& history) = 0;
    virtual void EndGame() = 0;
};

std::unique_ptr<Player> MakePlayer(const EngineEntry& engine);

// An engine speaking NBoard on its standard input and output, kept running
// from one question to the next.
class NboardEngine {
public:
    // A boxed engine, when box is set, runs beneath the folder of the game it
    // is started in.
    NboardEngine(std::vector<std::string> words, int depth, std::optional<BoxLimits> box = std::nullopt,
        std::string boxProgram = {});
    ~NboardEngine();
    NboardEngine(const NboardEngine&) = delete;
    NboardEngine& operator=(const NboardEngine&) = delete;

    // Starts the engine if it is not running, in folder when boxed; error
    // says why not.
    bool Start(int logFd, std::string& error, const std::string& folder = {});
    bool Running() const { return process_ != nullptr; }
    // Gives the engine the game in GGF and asks for its move.
    TurnAnswer Ask(const std::string& ggf, double limitSeconds, int marginMs, int stopFd);
    // Asks the engine to quit, then stops it and all it started.
    void Stop();
    // The limit of the box that the engine last stopped had broken, or empty.
    const std::string& Broken() const { return broken_; }

private:
    bool Send(const std::string& line, int stopFd, const Deadline& deadline);
    // The next line, or false at the deadline, a stop, or the engine's end.
    bool ReadLine(std::string& line, int stopFd, const Deadline& deadline, TurnAnswer::Kind& failure);

    std::vector<std::string> words_;
    int depth_;
    std::optional<BoxLimits> box_;
    std::string boxProgram_;
    std::string broken_;
    std::unique_ptr<EngineProcess> process_;
    int input_ = -1, output_ = -1;
    std::string pending_;
    int pings_ = 0;
};

// The square an NBoard "=== MOVE..." line names: 1 to 64, 0 for a pass, or
// the answer reader's code for an answer that is no move.
int ParseNboardMove(const std::string& line);

// Reads a position file as the window writes it: "1" becomes Black (the side
// to move), "0" White. False when it is not eight rows of eight cells.
bool ReadPositionFile(const char* path, int* board);
