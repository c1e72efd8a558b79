#pragma once

// The learned evaluation: per stage of the game, a weight for every pattern
// configuration, for each side's number of legal moves, and a constant; the
// score is their sum, from the side to move's view, in 1/ScoreUnit discs.
//
// The weights file (little-endian): "TAVW", the format version, the number of
// stages, the number of weights per stage and the fingerprint of the pattern
// shapes (32-bit each), then every stage's weights as 16-bit integers in the
// order of Features(). The fingerprint tells apart shape sets that happen to
// need as many weights.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Bits.h"
#include "Patterns.h"

constexpr int ScoreUnit = 128;
constexpr std::uint32_t WeightsVersion = 2;
constexpr std::size_t WeightsHeaderSize = 20;

class Evaluator {
public:
    // The engine's shapes, StandardShapes().
    Evaluator();
    // Other shapes, to measure them.
    explicit Evaluator(std::shared_ptr<const PatternSet> patterns);

    static const PatternSet& StandardPatterns();
    const PatternSet& Patterns() const { return *patterns; }
    int WeightsPerStage() const;
    std::size_t WeightsFileSize() const;

    // Takes the weights from a weights file's bytes; on a wrong size, version
    // or layout keeps the current weights and says why in error.
    bool Load(const unsigned char* data, std::size_t size, std::string& error);
    bool LoadFile(const std::string& path, std::string& error);
    // The weights built into the program.
    bool LoadBuiltIn(std::string& error);

    void SetStage(int stage, const std::vector<std::int16_t>& weights);
    const std::vector<std::int16_t>& Stage(int stage) const { return stages[stage]; }
    std::vector<unsigned char> Save() const;

    int Evaluate(Bits own, Bits opponent) const;

    // The weights a position adds up, as indexes into its stage's weights.
    void Features(Bits own, Bits opponent, std::vector<int>& features) const;

private:
    struct Instance {
        int offset;
        int size;
        std::uint8_t cells[12];
        // For processors that gather bits in one instruction: the instance's
        // cells as a mask, and where its tables of configuration parts start.
        Bits mask;
        int parts;
    };
    void Expand(int stage) const;
    int PatternSum(const std::int16_t* table, Bits own, Bits opponent) const;
    int PatternSumGathered(const std::int16_t* table, Bits own, Bits opponent) const;

    std::shared_ptr<const PatternSet> patterns;
    // Where each shape's weights start in a stage's weights.
    std::vector<int> shapeOffsets;
    std::vector<std::vector<std::int16_t>> stages;
    // Per stage, every shape's weights by raw configuration, one after another,
    // then the extra weights: what Evaluate reads.
    // Filled from the stage's weights when first read: a move reads only a
    // few stages, and a program started for one move should not fill them all.
    mutable std::vector<std::vector<std::int16_t>> tables;
    mutable std::vector<bool> expanded;
    std::vector<Instance> instances;
    // The configuration an instance's own discs make (the opponent's make
    // twice that), by the cells' bits gathered in board order.
    std::vector<std::uint16_t> parts;
    bool gather = false;
    int extraOffset = 0;
};
