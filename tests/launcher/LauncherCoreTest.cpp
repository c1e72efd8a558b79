#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "launcher/Launcher.h"

namespace fs = std::filesystem;

namespace {

struct SplitCase {
    const char* name;
    const char* line;
    std::vector<std::string> words;
};

class SplitCommandTest : public testing::TestWithParam<SplitCase> { };

// A folder of its own for each test, removed afterwards.
class ScratchFolder : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tavlon-launcher-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string folder_;
};

std::string Slurp(const std::string& path)
{
    std::ifstream in(path);
    return { std::istreambuf_iterator<char>(in), {} };
}

} // namespace

TEST_P(SplitCommandTest, SplitsWordsWithoutAShell)
{
    EXPECT_EQ(SplitCommand(GetParam().line), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Lines, SplitCommandTest,
    testing::Values(SplitCase { "BlanksSeparateWords", "  a\tb  c ", { "a", "b", "c" } },
        SplitCase { "DoubleQuotesGroupBlanks", "\"my engine\" -x", { "my engine", "-x" } },
        SplitCase { "QuotesInsideAWordJoinIt", "a\"b c\"d", { "ab cd" } },
        SplitCase { "SingleQuotesAreOrdinary", "'a b'", { "'a", "b'" } },
        SplitCase { "ThreeQuotesAreOneLiteralQuote", "say \"\"\"hi\"\"\"", { "say", "\"hi\"" } },
        SplitCase { "EmptyQuotesGiveNoWord", "\"\"", {} },
        SplitCase { "ShellCharactersStayAsTheyAre", "e $HOME >x *", { "e", "$HOME", ">x", "*" } },
        SplitCase { "NothingGivesNoWords", "", {} }),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// The README's table of examples: in each row, the first code span is what is
// typed and the others are the words.
struct Example {
    std::string typed;
    std::vector<std::string> words;
};

std::vector<Example> ReadmeExamples()
{
    std::ifstream readme(README);
    const std::regex codeSpan("`([^`]*)`");
    std::vector<Example> examples;
    bool inTable = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("| Typed |")) {
            inTable = true;
        } else if (inTable && line.starts_with("| `")) {
            std::vector<std::string> spans;
            for (auto span = std::sregex_iterator(line.begin(), line.end(), codeSpan); span != std::sregex_iterator();
                 ++span)
                spans.push_back((*span)[1]);
            examples.push_back({ spans.front(), { spans.begin() + 1, spans.end() } });
        } else if (inTable && !line.starts_with("|---")) {
            break;
        }
    }
    return examples;
}

TEST(SplitCommandReadme, ExamplesAreWhatTheSplitterDoes)
{
    const std::vector<Example> examples = ReadmeExamples();
    ASSERT_GE(examples.size(), 5u) << "the table of examples is missing from " << README;
    for (const Example& example : examples)
        EXPECT_EQ(SplitCommand(example.typed), example.words) << example.typed;
}

TEST_F(ScratchFolder, EngineRunsInTheDirectoryItIsGiven)
{
    std::string error;
    auto engine = EngineProcess::Start({ "/bin/sh", "-c", "pwd > where" }, { folder_ }, error);
    ASSERT_TRUE(engine) << error;
    EXPECT_TRUE(engine->Wait(-1));
    const std::string where = Slurp(folder_ + "/where");
    EXPECT_EQ(fs::canonical(where.substr(0, where.find('\n'))), fs::canonical(folder_));
}

TEST_F(ScratchFolder, OutputAndErrorGoWhereTheyAreSent)
{
    const int log = open((folder_ + "/log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(log, 0);
    LaunchOptions options;
    options.outputFd = log;
    options.errorFd = log;
    std::string error;
    auto engine = EngineProcess::Start({ "/bin/sh", "-c", "echo out; echo err >&2" }, options, error);
    close(log);
    ASSERT_TRUE(engine) << error;
    EXPECT_TRUE(engine->Wait(-1));
    EXPECT_EQ(Slurp(folder_ + "/log"), "out\nerr\n");
}

TEST_F(ScratchFolder, WaitGivesUpAfterItsTimeAndKillEndsTheEngine)
{
    std::string error;
    auto engine = EngineProcess::Start({ "/bin/sleep", "300" }, {}, error);
    ASSERT_TRUE(engine) << error;
    EXPECT_FALSE(engine->Wait(50));
    engine->Kill();
    EXPECT_TRUE(engine->Reap());
    EXPECT_TRUE(WIFSIGNALED(engine->Status()));
}

TEST_F(ScratchFolder, EngineHasASessionOfItsOwn)
{
    std::string error;
    auto engine
        = EngineProcess::Start({ "/bin/sh", "-c", "ps -o sid= -p $$ > sid; echo $$ > pid" }, { folder_ }, error);
    ASSERT_TRUE(engine) << error;
    ASSERT_TRUE(engine->Wait(-1));
    EXPECT_EQ(std::stoi(Slurp(folder_ + "/sid")), std::stoi(Slurp(folder_ + "/pid")));
    EXPECT_NE(getsid(0), std::stoi(Slurp(folder_ + "/pid")));
}

TEST_F(ScratchFolder, ProgramThatCannotBeFoundIsAnError)
{
    std::string error;
    EXPECT_FALSE(EngineProcess::StartCommand("tavlon-no-such-engine", {}, error));
    EXPECT_NE(error.find("tavlon-no-such-engine"), std::string::npos);
    EXPECT_FALSE(EngineProcess::StartCommand("", {}, error));
}
