#pragma once

// The shapes the evaluation is made of. Each shape is a list of cells in one
// orientation; it is read at every place the board's eight symmetries put it
// (its instances), and all instances share one weight per configuration. A
// configuration is the shape's cells read in order as base-3 digits, first
// cell most significant: 0 empty, 1 a disc of the side to move, 2 the
// opponent's. A shape that a symmetry maps onto itself gives the mirrored
// configurations one shared weight too.

#include <cstdint>
#include <vector>

#include "Bits.h"

struct Shape {
    const char* name;
    std::vector<int> cells;
};

struct PatternInstance {
    int shape;
    std::vector<int> cells;
};

class PatternSet {
public:
    explicit PatternSet(const std::vector<Shape>& shapes);

    const std::vector<Shape>& Shapes() const { return shapes; }
    const std::vector<PatternInstance>& Instances() const { return instances; }
    // Configurations of a shape, 3 to the number of its cells.
    int Configurations(int shape) const { return int(compact[shape].size()); }
    // The shared weight a configuration uses, numbered from 0 within its shape.
    int WeightIndex(int shape, int configuration) const { return compact[shape][configuration]; }
    int Weights(int shape) const { return weightCounts[shape]; }
    int PatternWeights() const;
    // Differs between shape sets with different cells or order (almost surely),
    // so that weights made for one set are not read with another.
    std::uint32_t Fingerprint() const;

    static int Read(const std::vector<int>& cells, Bits own, Bits opponent);

private:
    std::vector<Shape> shapes;
    std::vector<PatternInstance> instances;
    std::vector<std::vector<int>> compact;
    std::vector<int> weightCounts;
};

// The shapes the engine uses.
const std::vector<Shape>& StandardShapes();

// Besides the patterns, each stage has a weight for each count of legal moves
// of either side (capped), and a constant.
constexpr int MobilityCap = 30;
constexpr int ExtraWeights = 2 * (MobilityCap + 1) + 1;

// Stages split the game by the number of empty cells.
constexpr int StageEmpties = 4;
constexpr int StageCount = 15;

inline int StageOf(int empties)
{
    const int stage = empties / StageEmpties;
    return stage < StageCount ? stage : StageCount - 1;
}
