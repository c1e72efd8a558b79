/*
 * Checks that the first line of the settings file is read as the engine command, and that the rest
 * of the file is ignored. Every case in one table is read twice: from bytes through ParseSettings
 * and from a written file through ReadSettings, and both reads must give the expected command or
 * no command at all. The file also checks that SettingsText writes a command back as a single CRLF
 * line.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "exchange/Settings.h"
#include "support/Support.h"

namespace {

// One row of the table. name becomes the test's name, bytes is the file exactly as written, and
// command is what reading must give, or nullopt when the file names no command.
struct SettingsCase {
    const char* name;
    std::string bytes;
    std::optional<std::string> command;
};

class SettingsReading : public testing::TestWithParam<SettingsCase> { };

// A command of exactly CommandBound bytes. The cases around it check that this length is kept
// whole and that one byte more gives no command at all rather than a shortened one.
const std::string Bound(CommandBound, 'e');

} // namespace

TEST_P(SettingsReading, TakesTheFirstLineAsItStands)
{
    EXPECT_EQ(ParseSettings(GetParam().bytes), GetParam().command);
}

// The bounded read of the file gives what the whole file would.
TEST_P(SettingsReading, ReadsTheSameFromTheFile)
{
    ScratchDir scratch;
    // The long cases make this file far larger than its first line, so the same expected value
    // also checks that ReadSettings stops early without changing the result.
    WriteFile("settings", GetParam().bytes);
    EXPECT_EQ(ReadSettings(), GetParam().command);
}

// Worked examples: "a\rb\n" keeps its inner CR, because a CR ends the line only before an LF or at
// the end of the file. "\r\nengine\r\n" gives nothing, because only the first line counts and it
// is empty.
INSTANTIATE_TEST_SUITE_P(Files, SettingsReading,
    testing::Values(SettingsCase { "OneWordWithCrLf", "engine\r\n", "engine" },
        SettingsCase { "OneWordWithLf", "engine\n", "engine" }, SettingsCase { "OneWordAlone", "engine", "engine" },
        SettingsCase { "ArgumentsAreKept", "prog --level 3\r\n", "prog --level 3" },
        SettingsCase { "BlanksAndTabsAreKept", " prog\t-x \r\n", " prog\t-x " },
        SettingsCase { "OnlyTheFirstLine", "first\r\nsecond\r\n", "first" },
        SettingsCase { "CrInsideTheLineIsKept", "a\rb\n", "a\rb" },
        SettingsCase { "CrEndingTheFileIsALineEnd", "engine\r", "engine" },
        SettingsCase { "BytesThatAreNotUtf8AreKept", "\xe9l\xe8ve \xff\xfe\r\n", "\xe9l\xe8ve \xff\xfe" },
        SettingsCase { "NulEndsTheCommand", std::string("eng\0ine\r\n", 9), "eng" },
        SettingsCase { "NulFirstIsNoCommand", std::string("\0engine\r\n", 9), std::nullopt },
        SettingsCase { "EmptyFileIsNoCommand", "", std::nullopt },
        SettingsCase { "EmptyLineIsNoCommand", "\r\nengine\r\n", std::nullopt },
        SettingsCase { "WhiteSpaceIsNoCommand", " \t\v\f\r\n", std::nullopt },
        SettingsCase { "CommandAtTheBound", Bound + "\r\n", Bound },
        SettingsCase { "CommandAtTheBoundWithoutLineEnd", Bound, Bound },
        SettingsCase { "CommandPastTheBoundIsNoCommand", Bound + "e\r\n", std::nullopt },
        SettingsCase { "LongFileWithAShortFirstLine", "engine\r\n" + std::string(100000, 'x'), "engine" },
        SettingsCase { "LongLineEndedByANul", std::string("engine\0", 7) + std::string(100000, 'x'), "engine" }),
    [](const testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

// The scratch folder holds no settings file here, and reading then gives no command rather than an
// error.
TEST(SettingsFile, NoFileIsNoCommand)
{
    ScratchDir scratch;
    EXPECT_EQ(ReadSettings(), std::nullopt);
}

TEST(SettingsFile, IsWrittenAsOneCrLfLine)
{
    EXPECT_EQ(SettingsText("prog --level 3"), "prog --level 3\r\n");
    // An empty command still gets its line end, so a written file is never empty; read back, that
    // line gives no command.
    EXPECT_EQ(SettingsText(""), "\r\n");
}
