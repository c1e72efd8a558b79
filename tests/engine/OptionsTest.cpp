/*
 * Checks ParseOptions on accepted and refused command lines, and checks that LevelStrength grows
 * from one level to the next. Accepted cases give the budget, depth limit and NBoard flag expected
 * in EngineOptions, and refused cases give the exact error text. Both tables run as parameterised
 * suites, with each test named after its case's name field.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"

namespace {

using std::chrono::milliseconds;

struct Accepted {
    const char* name;
    std::vector<std::string> arguments;
    milliseconds budget;
    int maxDepth;
    bool nboard;
};

class AcceptedOptions : public ::testing::TestWithParam<Accepted> { };

TEST_P(AcceptedOptions, SetTheStrength)
{
    const Accepted& c = GetParam();
    EngineOptions options;
    std::string error;
    ASSERT_TRUE(ParseOptions(c.arguments, options, error)) << error;
    EXPECT_EQ(options.strength.budget, c.budget);
    EXPECT_EQ(options.strength.maxDepth, c.maxDepth);
    EXPECT_EQ(options.nboard, c.nboard);
}

// With no arguments the result matches --level 10, at 450 ms and depth 60. --time replaces the
// level's budget but keeps its depth, as the level 3 case with 2000 ms shows.
INSTANTIATE_TEST_SUITE_P(Options, AcceptedOptions,
    ::testing::Values(Accepted { "NoneIsFullStrengthAtAboutHalfASecond", {}, milliseconds(450), 60, false },
        Accepted { "LevelOneIsOneMoveDeep", { "--level", "1" }, milliseconds(10), 1, false },
        Accepted { "LevelTenIsTheDefault", { "--level", "10" }, milliseconds(450), 60, false },
        Accepted { "TimeSetsTheBudget", { "--time", "1.5" }, milliseconds(1500), 60, false },
        Accepted { "TimeOverridesTheLevelsBudget", { "--level", "3", "--time", "2" }, milliseconds(2000), 3, false },
        Accepted { "NBoardWithLevel", { "--nboard", "--level", "5" }, milliseconds(80), 5, true }),
    [](const auto& info) { return std::string(info.param.name); });

struct Refused {
    const char* name;
    std::vector<std::string> arguments;
    const char* says;
};

class RefusedOptions : public ::testing::TestWithParam<Refused> { };

TEST_P(RefusedOptions, WithAClearError)
{
    EngineOptions options;
    std::string error;
    EXPECT_FALSE(ParseOptions(GetParam().arguments, options, error));
    EXPECT_EQ(error, GetParam().says);
}

// Each error quotes the rejected value, and a fractional level is refused as not being a whole
// number.
INSTANTIATE_TEST_SUITE_P(Options, RefusedOptions,
    ::testing::Values(Refused { "LevelZero", { "--level", "0" }, "--level takes a whole number from 1 to 10, not \"0\"" },
        Refused { "LevelEleven", { "--level", "11" }, "--level takes a whole number from 1 to 10, not \"11\"" },
        Refused { "FractionalLevel", { "--level", "2.5" }, "--level takes a whole number from 1 to 10, not \"2.5\"" },
        Refused { "LevelWithoutValue", { "--level" }, "--level needs a value" },
        Refused { "ZeroTime", { "--time", "0" },
            "--time takes a number of seconds above 0 and at most 3600, not \"0\"" },
        Refused { "WordForTime", { "--time", "soon" },
            "--time takes a number of seconds above 0 and at most 3600, not \"soon\"" },
        Refused { "UnknownOption", { "--fast" }, "unknown option \"--fast\"" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Levels, GrowInTimeAndDepth)
{
    // Each level is compared with the next, up to MaxLevel − 1. Budget and depth must rise
    // strictly, while the exact-solve empties may stay the same.
    for (int level = MinLevel; level < MaxLevel; ++level) {
        const Strength weaker = LevelStrength(level);
        const Strength stronger = LevelStrength(level + 1);
        EXPECT_LT(weaker.budget, stronger.budget) << level;
        EXPECT_LT(weaker.maxDepth, stronger.maxDepth) << level;
        EXPECT_LE(weaker.exactEmpties, stronger.exactEmpties) << level;
    }
}

} // namespace
