/*
 * Checks that ParseTrainingArguments turns a command line into a TrainingCommand, or refuses it
 * with a message in error. Accepted cases parse and then compare the resulting shape names, in
 * order, with lists built from StandardShapes. Those lists drop one name, append one, or do both.
 * One test checks that numeric options land in command.options. Refused cases must fail, and the
 * error text must contain a given phrase. Each parameterised case supplies its own test name
 * through the instantiation's name lambda.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "training/Arguments.h"

namespace {

// Reduces shapes to their names, in order and with repeats kept, so shape lists compare as plain
// string vectors.
std::vector<std::string> Names(const std::vector<Shape>& shapes)
{
    std::vector<std::string> names;
    for (const Shape& shape : shapes)
        names.push_back(shape.name);
    return names;
}

// Builds the standard names minus every entry equal to left, with added appended last when it is
// not empty; StandardNamesBut("diagonal 5") only drops that name.
std::vector<std::string> StandardNamesBut(const std::string& left, const std::string& added = "")
{
    std::vector<std::string> names = Names(StandardShapes());
    // The erase-remove pair removes every occurrence, not only the first.
    names.erase(std::remove(names.begin(), names.end(), left), names.end());
    if (!added.empty())
        names.push_back(added);
    return names;
}

// One accepted command line: the name becomes the test name, and shapes is the expected name list
// in order.
struct Accepted {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> shapes;
};

class AcceptedCommand : public ::testing::TestWithParam<Accepted> { };

TEST_P(AcceptedCommand, FitsTheShapesItNames)
{
    TrainingCommand command;
    std::string error;
    // ASSERT stops before the shape comparison when parsing fails, and the parser's message is
    // printed.
    ASSERT_TRUE(ParseTrainingArguments(GetParam().arguments, command, error)) << error;
    EXPECT_EQ(Names(command.shapes), GetParam().shapes);
}

// The cases cover several orderings. --with appends at the end even when it comes before --out,
// and --without then --with swaps one shape. --shapes gives the whole list in its own order, and
// --measure-shapes parses without --out.
INSTANTIATE_TEST_SUITE_P(Training, AcceptedCommand,
    ::testing::Values(Accepted { "StandardShapesByDefault", { "--out", "w.bin" }, Names(StandardShapes()) },
        Accepted {
            "WithoutLeavesOneOut", { "--out", "w.bin", "--without", "diagonal 5" }, StandardNamesBut("diagonal 5") },
        Accepted {
            "WithAddsAtTheEnd", { "--with", "corner 2x4", "--out", "w.bin" }, StandardNamesBut("", "corner 2x4") },
        Accepted { "ReplacingIsWithoutThenWith",
            { "--without", "corner 3x3", "--with", "corner triangle", "--out", "w.bin" },
            StandardNamesBut("corner 3x3", "corner triangle") },
        Accepted { "ShapesListsTheWholeSetInOrder", { "--shapes", "edge block,corner 2x5", "--out", "w.bin" },
            { "edge block", "corner 2x5" } },
        Accepted { "MeasuringNeedsNoOutputFile", { "--measure-shapes", "--games", "100" }, Names(StandardShapes()) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Training, NumericOptionsKeepTheirValues)
{
    TrainingCommand command;
    std::string error;
    ASSERT_TRUE(ParseTrainingArguments({ "--out", "w.bin", "--games", "3000", "--seed", "7", "--exact-stages", "3",
                                           "--rounds", "0", "--epochs", "90" },
        command, error))
        << error;
    EXPECT_EQ(command.out, "w.bin");
    EXPECT_EQ(command.options.games, 3000);
    EXPECT_EQ(command.options.seed, 7u);
    EXPECT_EQ(command.options.exactStages, 3);
    // --rounds 0 is expected back as 1, while the other numbers keep the values given.
    EXPECT_EQ(command.options.rounds, 1);
    EXPECT_EQ(command.options.epochs, 90);
    EXPECT_FALSE(command.measure);
}

// says only has to appear somewhere inside the error text.
struct Refused {
    const char* name;
    std::vector<std::string> arguments;
    const char* says;
};

class RefusedCommand : public ::testing::TestWithParam<Refused> { };

TEST_P(RefusedCommand, SaysWhy)
{
    TrainingCommand command;
    std::string error;
    EXPECT_FALSE(ParseTrainingArguments(GetParam().arguments, command, error));
    // A substring search, so short fragments such as "already" or "whole number" match longer
    // messages.
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

// "diagonal 8" is already standard, so --with refuses it. A trailing comma in --shapes yields an
// empty name reported as unknown, and "-1" fails as not a whole number.
INSTANTIATE_TEST_SUITE_P(Training, RefusedCommand,
    ::testing::Values(Refused { "UnknownShapeListsTheKnownOnes", { "--out", "w.bin", "--with", "corner 9x9" },
                          "--with: unknown shape \"corner 9x9\"; the shapes are \"edge and X-squares\"" },
        Refused { "ShapeTwice", { "--out", "w.bin", "--with", "diagonal 8" }, "\"diagonal 8\" is in the set already" },
        Refused { "RepeatedInAList", { "--out", "w.bin", "--shapes", "diagonal 8,diagonal 8" }, "already" },
        Refused { "EmptyNameInAList", { "--out", "w.bin", "--shapes", "diagonal 8," }, "unknown shape \"\"" },
        Refused { "WithoutAShapeNotInTheSet", { "--out", "w.bin", "--without", "edge block" },
            "--without: shape \"edge block\" is not in the set" },
        Refused { "NoShapesLeft", { "--out", "w.bin", "--shapes", "diagonal 4", "--without", "diagonal 4" },
            "no shapes left" },
        Refused { "NoOutputFile", { "--games", "10" }, "--out FILE is needed" },
        Refused { "OptionWithoutItsValue", { "--out", "w.bin", "--games" }, "--games needs a value" },
        Refused {
            "NumberThatIsNot", { "--out", "w.bin", "--games", "12x" }, "--games takes a whole number, not \"12x\"" },
        Refused { "NegativeNumber", { "--out", "w.bin", "--seed", "-1" }, "whole number" },
        Refused { "UnknownOption", { "--out", "w.bin", "--speed", "3" }, "unknown option \"--speed\"" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
