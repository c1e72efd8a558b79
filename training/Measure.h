#pragma once

// Measuring shape sets: every set is fitted to the same labelled positions
// (those the standard set's training labels), stage by stage as the training
// does, and judged by its error on the held-out games and by how fast the
// evaluation runs.

#include <cstdio>
#include <string>
#include <vector>

#include "Shapes.h"
#include "Training.h"

struct VariantResult {
    std::string name;
    int weightsPerStage = 0;
    std::vector<StageFit> stages;
    double heldError = 0; // over every held-out position, discs squared
    double positionsPerSecond = 0;
};

VariantResult MeasureVariant(
    const ShapeVariant& variant, const std::vector<Position>& positions, const TrainingOptions& options);

// Labels the positions with the standard training, then measures every
// variant, printing a line each to out.
void MeasureShapes(const TrainingOptions& options, std::FILE* out);
