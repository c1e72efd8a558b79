#pragma once

// Making the evaluation's weights from our own games: self-play with some
// randomness, positions labelled from the end of the game backwards (exactly
// by the endgame solver late in the game, earlier by searches whose leaves
// the already fitted later stages evaluate), and a least-squares fit of every
// stage's weights to its labels.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Bits.h"
#include "engine/Evaluator.h"

struct Position {
    Bits own;
    Bits opponent;
    float label = 0; // in 1/ScoreUnit discs, the side to move's view
    bool held = false; // kept out of the fit to measure it
    bool solved = false; // the label is the exact value
};

struct TrainingOptions {
    std::uint64_t seed = 1;
    int games = 4000;
    int rounds = 2;
    int playDepth = 3; // self-play search depth
    int labelDepth = 4; // label search depth for the stages not solved exactly
    int exactStages = 4; // stages 0..exactStages-1 are labelled by the solver
    double randomMoves = 0.1; // chance of a random move after the opening
    int epochs = 60;
    std::function<void(const std::string&)> log = [](const std::string&) {};
};

// The starting evaluation: each side's mobility, nothing else.
Evaluator MobilityEvaluator();
void SetMobilityOnly(Evaluator& evaluator);

// Plays games with the evaluator at a fixed depth: the first 6 to 13 moves at
// random, then random moves at the given rate; returns every position with a
// legal move for the side to move. Games are numbered from first, each with
// its own random stream from seed, so a run is reproducible.
std::vector<Position> SelfPlay(const Evaluator& evaluator, const TrainingOptions& options, int first, int count);

// The weight indexes of every position of a stage, and the labels.
struct StageData {
    std::vector<int> features;
    std::vector<float> labels;
    std::vector<bool> held;
    int perPosition = 0;
};

// Fits a stage's weights (starting from start) to its positions; returns the
// mean squared error on held-out positions, in discs squared.
double FitStage(const StageData& data, int weightCount, int epochs, std::vector<float>& weights, double& trainError);

struct StageFit {
    std::size_t positions = 0;
    std::size_t held = 0;
    double trainError = 0; // discs squared
    double heldError = 0;
};

// Fits one stage of the evaluator (its shapes, with or without mobility) to
// the labelled positions of that stage, starting from weights, which it
// leaves fitted.
StageFit FitStageOf(const std::vector<Position>& positions, int stage, const TrainingOptions& options,
    Evaluator& evaluator, std::vector<float>& weights, bool mobility = true);

// The whole pipeline, with the evaluator's shapes; the evaluator ends up with
// the fitted weights. Returns the labelled positions.
std::vector<Position> Train(const TrainingOptions& options, Evaluator& evaluator);
