/*
 * Tests the evaluator's pattern set, its scoring and its weights file. The pattern test checks
 * that the standard instances are distinct and that together they cover the board. Two scoring
 * tests load the built-in weights and compare Evaluate with its value on mirrored boards and with
 * a sum taken over Features. The file tests save and reload weights. They then feed corrupted
 * copies of a saved file both to Load and to the built program, which runs as a child process, and
 * expect the old weights kept and a given fragment in the error. A last test builds evaluators on
 * altered shape lists to show that files made for other shapes are refused.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>

#include "engine/Evaluator.h"
#include "engine/Patterns.h"
#include "tests/engine/Symmetry.h"

namespace {

TEST(Patterns, InstancesAreDistinctAndCoverTheBoard)
{
    const PatternSet& patterns = Evaluator::StandardPatterns();
    std::set<std::vector<int>> seen;
    Bits covered = 0;
    // Sorting the cells makes two instances that use the same cells in another order count as
    // duplicates, since set::insert then returns false for the second.
    for (const PatternInstance& instance : patterns.Instances()) {
        std::vector<int> cells = instance.cells;
        std::sort(cells.begin(), cells.end());
        EXPECT_TRUE(seen.insert(cells).second) << patterns.Shapes()[instance.shape].name;
        for (int cell : cells)
            covered |= Cell(cell);
    }
    // The standard shapes expand to 46 instances in all, so adding or dropping a shape changes
    // this count.
    EXPECT_EQ(patterns.Instances().size(), 46u);
    // The four centre cells are never empty and need no pattern of their own.
    EXPECT_EQ(covered | 0x0000001818000000ull, ~Bits(0));
}

// The weights come from a real training run, so a mismatch between a pattern
// instance and the configuration it shares its weight with shows here.
TEST(Evaluator, ScoresTheEightSymmetricBoardsAlike)
{
    Evaluator evaluator;
    std::string error;
    ASSERT_TRUE(evaluator.LoadBuiltIn(error)) << error;
    std::mt19937_64 random(3);
    for (int i = 0; i < 200; ++i) {
        // ORing in the centre mask keeps the four starting cells occupied, as in any real
        // position, while the other cells are random.
        const Bits occupied = random() | 0x0000001818000000ull;
        // Own takes a random subset of the occupied cells and the opponent takes the rest, so the
        // two never overlap.
        const Bits own = occupied & random();
        const Bits opponent = occupied & ~own;
        const int score = evaluator.Evaluate(own, opponent);
        // Symmetries 1 to 7 are the non-identity ones, because symmetry 0 leaves every cell where
        // it is.
        for (int symmetry = 1; symmetry < 8; ++symmetry)
            ASSERT_EQ(evaluator.Evaluate(Mirror(own, symmetry), Mirror(opponent, symmetry)), score) << symmetry;
    }
}

// Evaluate reads expanded tables (gathering bits where the processor can);
// the features index the stored weights directly. Both must add up the same.
TEST(Evaluator, AddsUpTheWeightsOfItsFeatures)
{
    Evaluator evaluator;
    std::string error;
    ASSERT_TRUE(evaluator.LoadBuiltIn(error)) << error;
    std::mt19937_64 random(5);
    std::vector<int> features;
    for (int i = 0; i < 300; ++i) {
        // ANDing two random words leaves about a quarter of the bits set, so these boards are
        // emptier than in the test above and reach earlier stages.
        const Bits occupied = (random() & random()) | 0x0000001818000000ull;
        const Bits own = occupied & random();
        const Bits opponent = occupied & ~own;
        evaluator.Features(own, opponent, features);
        // The stage comes from the number of empty cells, 64 minus the discs, so the sum reads the
        // same stage table the features index into.
        const std::vector<std::int16_t>& weights = evaluator.Stage(StageOf(64 - Count(occupied)));
        int sum = 0;
        for (int f : features)
            sum += weights[f];
        ASSERT_EQ(evaluator.Evaluate(own, opponent), sum) << i;
    }
}

TEST(Evaluator, SavedWeightsLoadBackUnchanged)
{
    Evaluator trained;
    std::string error;
    ASSERT_TRUE(trained.LoadBuiltIn(error)) << error;
    // The saved byte count must equal WeightsFileSize, which is the size that the refused-file
    // cases below perturb.
    const std::vector<unsigned char> bytes = trained.Save();
    EXPECT_EQ(bytes.size(), trained.WeightsFileSize());
    Evaluator copy;
    ASSERT_TRUE(copy.Load(bytes.data(), bytes.size(), error)) << error;
    for (int stage = 0; stage < StageCount; ++stage)
        EXPECT_EQ(copy.Stage(stage), trained.Stage(stage)) << stage;
}

// Returns a saved file from a default-constructed evaluator, which BadFiles uses as the base for
// every corruption.
std::vector<unsigned char> GoodFile()
{
    Evaluator evaluator;
    return evaluator.Save();
}

// Describes one corrupted weights file: a test name, its bytes, and a fragment that the error
// message must contain.
struct BadFile {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* says;
};

// Derives each bad file from the good one by a single change. The expected messages tie byte 0 to
// the magic, byte 4 to the version, byte 8 to the stage count and byte 16 to the shapes
// fingerprint.
std::vector<BadFile> BadFiles()
{
    std::vector<unsigned char> good = GoodFile();
    // Dropping two bytes removes one 16-bit weight, which gives the case its name OneWeightShort.
    std::vector<unsigned char> shorter(good.begin(), good.end() - 2);
    std::vector<unsigned char> longer = good;
    longer.push_back(0);
    std::vector<unsigned char> version = good;
    version[4] = 3;
    std::vector<unsigned char> older = good;
    older[4] = 1;
    std::vector<unsigned char> shapes = good;
    // Flipping a single bit of the fingerprint is enough for the file to be read as made for other
    // shapes.
    shapes[16] ^= 1;
    std::vector<unsigned char> stages = good;
    stages[8] = StageCount + 1;
    std::vector<unsigned char> magic = good;
    magic[0] = 'X';
    return {
        { "Empty", {}, "not a weights file" },
        { "HeaderOnly", std::vector<unsigned char>(good.begin(), good.begin() + 16), "bytes" },
        { "OneWeightShort", shorter, "bytes" },
        { "OneByteLong", longer, "bytes" },
        { "NextVersion", version, "version 3, this engine reads version 2" },
        { "FirstVersion", older, "version 1, this engine reads version 2" },
        { "OtherShapesFingerprint", shapes, "made for other pattern shapes" },
        { "OtherStageCount", stages, "stages" },
        { "OtherMagic", magic, "not a weights file" },
    };
}

class RefusedWeights : public ::testing::TestWithParam<BadFile> { };

// Stage 5 is copied before the failed load and compared after it, so a loader that changed weights
// before refusing would fail here.
TEST_P(RefusedWeights, KeepsTheWeightsAndSaysWhy)
{
    Evaluator evaluator;
    std::string error;
    ASSERT_TRUE(evaluator.LoadBuiltIn(error)) << error;
    const std::vector<std::int16_t> before = evaluator.Stage(5);
    const BadFile& file = GetParam();
    EXPECT_FALSE(evaluator.Load(file.bytes.data(), file.bytes.size(), error));
    EXPECT_NE(error.find(file.says), std::string::npos) << error;
    EXPECT_EQ(evaluator.Stage(5), before);
}

INSTANTIATE_TEST_SUITE_P(Evaluator, RefusedWeights, ::testing::ValuesIn(BadFiles()),
    [](const auto& info) { return std::string(info.param.name); });

// The program itself: a bad --weights file is a clear error before any
// answer is written.
TEST(WeightsFile, ProgramRefusesWrongSizeOrVersion)
{
    // mkdtemp rewrites the XXXXXX in place, so pattern then holds the created folder's name;
    // data() gives it the writable buffer it needs.
    std::string pattern = (std::filesystem::temp_directory_path() / "engine-weights-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    // The board file gives the program a position to answer, and the check on tavlon.out below
    // shows that no answer was written for it.
    std::ofstream(folder / "tavlon.in")
        << "........\n........\n........\n...10...\n...01...\n........\n........\n........\n";
    for (const BadFile& file : BadFiles()) {
        std::ofstream(folder / "bad.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
        // ENGINE_PROGRAM is a string literal that is pasted into the command at compile time, and
        // stderr goes to error.txt so the message can be read back.
        const std::string command
            = "cd '" + folder.string() + "' && '" ENGINE_PROGRAM "' --weights bad.bin </dev/null 2>error.txt";
        const int status = std::system(command.c_str());
        // A normal exit with status 1 is required, so a crash or a signal fails WIFEXITED.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << file.name;
        std::ifstream errorFile(folder / "error.txt");
        const std::string message((std::istreambuf_iterator<char>(errorFile)), std::istreambuf_iterator<char>());
        EXPECT_NE(message.find("tavlon-engine: \"bad.bin\": "), std::string::npos) << message;
        EXPECT_NE(message.find(file.says), std::string::npos) << message;
        EXPECT_FALSE(std::filesystem::exists(folder / "tavlon.out")) << file.name;
    }
    std::filesystem::remove_all(folder);
}

// Weights made for another set of shapes are refused, even when that set
// needs exactly as many weights.
TEST(Evaluator, RefusesWeightsMadeForOtherShapes)
{
    // Replacing the first shape with another ten-cell shape keeps the total weight count
    // unchanged, so only the fingerprint can tell the files apart.
    std::vector<Shape> sameCount = StandardShapes();
    // Ten cells, mirrored onto themselves like the edge and X-squares.
    sameCount[0] = { "edge block", { 0, 2, 3, 4, 5, 7, 10, 11, 12, 13 } };
    std::vector<Shape> fewer = StandardShapes();
    fewer.pop_back();
    const struct {
        std::vector<Shape> shapes;
        const char* says;
    } cases[] = {
        { sameCount, "made for other pattern shapes" },
        { fewer, "this engine's shapes need" },
    };
    for (const auto& c : cases) {
        // A file saved on the altered shapes must be refused by the standard evaluator and
        // accepted by one built on the same shapes.
        const Evaluator other(std::make_shared<const PatternSet>(c.shapes));
        const std::vector<unsigned char> bytes = other.Save();
        Evaluator standard;
        std::string error;
        EXPECT_FALSE(standard.Load(bytes.data(), bytes.size(), error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        Evaluator same(std::make_shared<const PatternSet>(c.shapes));
        EXPECT_TRUE(same.Load(bytes.data(), bytes.size(), error)) << error;
    }
}

} // namespace
