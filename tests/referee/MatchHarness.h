#pragma once

// Plays matches in the real window: Black's moves are clicks sent to the
// board image whenever the referee waits for them, White is a test engine.

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "support/Support.h"
#include "ui/Main.h"

// One thing the person does when asked for a move.
struct BlackStep {
    enum Kind { Square, Point, Close } kind;
    int x = 0; // the square, or the pixel
    int y = 0;
};

BlackStep ClickSquare(int square);
BlackStep ClickPoint(int x, int y);
BlackStep CloseWindow();

class MatchHarness {
public:
    MatchHarness();
    ~MatchHarness();

    // Runs the engine with these arguments for White.
    void UseEngine(const std::string& arguments);
    // Places discs from eight rows of ".", "B" and "W" before the match.
    void SetBoard(const char* const rows[8]);
    // What Black does at each prompt, in order; once these run out, Black
    // clicks its first legal square.
    std::deque<BlackStep> blackSteps;
    // Closes the window once the engine has started and written "engine.pid".
    bool closeWhileEngineRuns = false;

    // Starts the match as the timer would and returns when it is over.
    void Play();
    // The status text a final count of the board gives.
    std::string CountText() const;
    int Discs(int colour) const;
    int EnginePid() const { return enginePid_; }

private:
    void Tick();
    ScratchDir dir_;
    TTimer* driver_ = nullptr;
    int enginePid_ = 0;
};
