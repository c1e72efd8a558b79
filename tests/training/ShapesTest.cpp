/*
 * Checks the known shapes and the measurement built on them. For each known shape, a PatternSet of
 * that shape alone must read every distinct image of its cells under the eight board symmetries
 * exactly once. An Evaluator with random weights must score all eight mirrored boards alike and
 * equal the sum of the weights that Features selects. Further tests require the known shapes to
 * differ in name and in cells up to symmetry. Measured variants must be distinct and name only
 * known shapes, and measuring the first variant must reproduce the held-out errors that Train
 * logs.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <random>
#include <set>

#include "tests/engine/Symmetry.h"
#include "training/Measure.h"

namespace {

// Turns a shape name into a valid test name by keeping only letters and digits and capitalising
// the first one and each one after a break: "corner 2x4" gives C, orner, then 2, x4, so
// "Corner2x4".
std::string TestName(const std::string& name)
{
    std::string out;
    bool upper = true;
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
        // Reset after every character, so only the character right after a non-alphanumeric one is
        // raised.
        upper = !std::isalnum(static_cast<unsigned char>(c));
    }
    return out;
}

class KnownShape : public ::testing::TestWithParam<Shape> { };

// Maps each cell through MirrorCell in the same order, so the result can be compared element by
// element with an instance's cells.
std::vector<int> Image(const std::vector<int>& cells, int symmetry)
{
    std::vector<int> image;
    for (int cell : cells)
        image.push_back(MirrorCell(cell, symmetry));
    return image;
}

// Order-free view of the cells; duplicates collapse, which the size check below relies on.
std::set<int> CellsOf(const std::vector<int>& cells)
{
    return std::set<int>(cells.begin(), cells.end());
}

// Each instance is the shape read in one symmetry's order, and every image of
// the shape's cells under the board's symmetries is read by one instance.
TEST_P(KnownShape, HasOneInstanceForEachImageOfItsCells)
{
    const Shape& shape = GetParam();
    // Equal sizes mean the shape lists no cell twice.
    EXPECT_EQ(CellsOf(shape.cells).size(), shape.cells.size());
    const PatternSet patterns({ shape });
    // A shape that is symmetric itself has fewer than eight distinct images, so the expected
    // instance count can be below eight.
    std::set<std::set<int>> images;
    for (int symmetry = 0; symmetry < 8; ++symmetry)
        images.insert(CellsOf(Image(shape.cells, symmetry)));
    std::set<std::set<int>> read;
    for (const PatternInstance& instance : patterns.Instances()) {
        read.insert(CellsOf(instance.cells));
        bool isImage = false;
        for (int symmetry = 0; symmetry < 8; ++symmetry)
            isImage = isImage || instance.cells == Image(shape.cells, symmetry);
        EXPECT_TRUE(isImage);
    }
    EXPECT_EQ(read, images);
    // With the sets equal, an equal count means no image is read by two instances.
    EXPECT_EQ(patterns.Instances().size(), images.size());
}

// With arbitrary weights, the evaluation of the eight images of a board is
// the same only if configurations that a symmetry maps onto each other share
// their weight; and Evaluate, which reads expanded tables, must add up the
// same weights as Features.
TEST_P(KnownShape, ScoresSymmetricBoardsAlikeWithAnyWeights)
{
    Evaluator evaluator(std::make_shared<const PatternSet>(std::vector<Shape> { GetParam() }));
    // A fixed seed makes the random weights and boards the same on every run.
    std::mt19937_64 random(11);
    for (int stage = 0; stage < StageCount; ++stage) {
        std::vector<std::int16_t> weights(evaluator.WeightsPerStage());
        for (std::int16_t& w : weights)
            w = std::int16_t(int(random() % 2001) - 1000);
        evaluator.SetStage(stage, weights);
    }
    std::vector<int> features;
    for (int i = 0; i < 300; ++i) {
        // Or-ing two random words marks each square occupied with probability 3/4; own takes a
        // random part of those and opponent the rest, so the two never overlap.
        const Bits occupied = random() | random();
        const Bits own = occupied & random();
        const Bits opponent = occupied & ~own;
        const int score = evaluator.Evaluate(own, opponent);
        for (int symmetry = 1; symmetry < 8; ++symmetry)
            ASSERT_EQ(evaluator.Evaluate(Mirror(own, symmetry), Mirror(opponent, symmetry)), score) << symmetry;
        evaluator.Features(own, opponent, features);
        // The stage comes from the empty-square count, 64 minus the occupied squares.
        const std::vector<std::int16_t>& weights = evaluator.Stage(StageOf(64 - Count(occupied)));
        int sum = 0;
        for (int f : features)
            sum += weights[f];
        ASSERT_EQ(score, sum);
    }
}

INSTANTIATE_TEST_SUITE_P(Training, KnownShape, ::testing::ValuesIn(KnownShapes()),
    [](const auto& info) { return TestName(info.param.name); });

TEST(Training, KnownShapesDifferInNameAndInCellsUpToSymmetry)
{
    std::set<std::string> names;
    std::set<std::set<int>> cells;
    for (const Shape& shape : KnownShapes()) {
        EXPECT_TRUE(names.insert(shape.name).second) << shape.name;
        // The lexicographically smallest of the eight images' cell sets serves as a canonical key,
        // so two shapes that are images of each other collide.
        std::set<int> smallest = CellsOf(shape.cells);
        for (int symmetry = 1; symmetry < 8; ++symmetry)
            smallest = std::min(smallest, CellsOf(Image(shape.cells, symmetry)));
        EXPECT_TRUE(cells.insert(smallest).second) << shape.name;
    }
}

TEST(Training, MeasuredVariantsAreDistinctSetsOfKnownShapes)
{
    // Keyed by fingerprint together with mobility, so the same shapes with and without mobility
    // count as different variants.
    std::set<std::pair<std::uint32_t, bool>> seen;
    for (const ShapeVariant& variant : MeasuredVariants()) {
        // Rebuilds the comma-separated list that --shapes takes, so ShapesNamed must accept every
        // variant's names.
        std::string list;
        for (const Shape& shape : variant.shapes) {
            if (!list.empty())
                list += ',';
            list += shape.name;
        }
        std::vector<Shape> named;
        std::string error;
        EXPECT_TRUE(ShapesNamed(list, named, error)) << variant.name << ": " << error;
        EXPECT_TRUE(seen.insert({ PatternSet(variant.shapes).Fingerprint(), variant.mobility }).second) << variant.name;
    }
}

// The measurement fits a set as the training does: for the standard set on
// the training's own positions it finds the training's held-out errors.
TEST(Training, MeasuringTheStandardShapesRepeatsTheTrainingsFit)
{
    // Small game, depth and epoch counts keep the full training run short.
    TrainingOptions options;
    options.games = 60;
    options.rounds = 1;
    options.exactStages = 2;
    options.labelDepth = 2;
    options.playDepth = 1;
    options.epochs = 10;
    std::vector<std::string> logged;
    // Keeps the text between "held-out " (9 characters) and the next comma; a line "… held-out
    // 3.21, …" logs "3.21".
    options.log = [&](const std::string& line) {
        const auto at = line.find("held-out ");
        if (at != std::string::npos)
            logged.push_back(line.substr(at + 9, line.find(',', at) - at - 9));
    };
    Evaluator trained;
    const std::vector<Position> positions = Train(options, trained);
    // The first measured variant is taken as the standard set that Train fits.
    const VariantResult result = MeasureVariant(MeasuredVariants().front(), positions, options);
    ASSERT_EQ(result.stages.size(), logged.size());
    for (std::size_t stage = 0; stage < logged.size(); ++stage) {
        char text[32];
        // Formatting to two decimals lets the measured error be compared as text with the logged
        // figure.
        std::snprintf(text, sizeof text, "%.2f", result.stages[stage].heldError);
        EXPECT_EQ(text, logged[stage]) << stage;
    }
    EXPECT_EQ(result.weightsPerStage, trained.WeightsPerStage());
    EXPECT_GT(result.positionsPerSecond, 0);
}

} // namespace
