#pragma once

// The learned evaluation: per stage of the game, a weight for every pattern
// configuration, for each side's number of legal moves, and a constant; the
// score is their sum, from the side to move's view, in 1/ScoreUnit discs.
//
// The weights file (little-endian): "TAVW", the format version, the number of
// stages and the number of weights per stage (32-bit each), then every
// stage's weights as 16-bit integers in the order of Features().

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Bits.h"
#include "Patterns.h"

constexpr int ScoreUnit = 128;
constexpr std::uint32_t WeightsVersion = 1;
constexpr std::size_t WeightsHeaderSize = 16;

class Evaluator {
public:
    Evaluator();

    static const PatternSet& Patterns();
    static int WeightsPerStage();
    static std::size_t WeightsFileSize();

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
    static void Features(Bits own, Bits opponent, std::vector<int>& features);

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
