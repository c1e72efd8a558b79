#pragma once

// tavlon-train's command line.

#include <string>
#include <vector>

#include "Training.h"
#include "engine/Patterns.h"

struct TrainingCommand {
    TrainingOptions options;
    std::string out;
    // The shapes to fit: the engine's unless --shapes, --with or --without
    // (taken in order) say otherwise.
    std::vector<Shape> shapes = StandardShapes();
    // Instead of writing weights: fit every set of MeasuredVariants() to the
    // same labelled positions and print their errors.
    bool measure = false;
};

extern const char* const TrainingUsage;

bool ParseTrainingArguments(const std::vector<std::string>& arguments, TrainingCommand& command, std::string& error);
