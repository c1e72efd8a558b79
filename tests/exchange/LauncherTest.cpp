#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "FormFixture.h"
#include "exchange/Exchange.h"
#include "referee/WindowExchange.h"
#include "rules/Board.h"

namespace fs = std::filesystem;

namespace {

const std::string Engine = TEST_ENGINE;

std::string EngineCommand(const std::string& arguments)
{
    return "\"" + Engine + "\" " + arguments;
}

// The lines of "engine.probe" by their label.
std::map<std::string, std::string> ReadProbe()
{
    std::map<std::string, std::string> fields;
    std::istringstream in(ReadFile("engine.probe"));
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        if (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
        fields[line.substr(0, colon)] = value;
    }
    return fields;
}

// The pid in "engine.pid", or 0 until its line is complete.
int ReadEnginePid()
{
    const std::string text = ReadFile("engine.pid");
    return !text.empty() && text.back() == '\n' ? std::atoi(text.c_str()) : 0;
}

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value)
        : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Engines that answer find White's position of the initial board waiting.
class LauncherTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        SwapColours(Form1->Board);
        WritePositionFile(Form1);
        SwapColours(Form1->Board);
    }

    // A timer owned by the window, firing every few milliseconds.
    TTimer* AddTimer(TNotifyEvent onTimer)
    {
        TTimer* timer = Form1->Add<TTimer>();
        timer->SetInterval(5);
        timer->OnTimer = std::move(onTimer);
        timer->SetEnabled(true);
        return timer;
    }
};

} // namespace

TEST_F(LauncherTest, EngineGetsItsWordsDirectoryAndEnvironmentAndNothingElse)
{
    // Left inheritable on purpose, and numbered well above anything the
    // engine opens itself: the engine must not get it.
    const int opened = open("leaked", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(opened, 0);
    const int leaked = dup2(opened, 100);
    close(opened);
    ASSERT_EQ(leaked, 100);
    ScopedEnvironment variable("TAVLON_PROBE", "from the referee");
    // The referee's own input has something to read, which the engine must
    // not see.
    WriteFile("input", "not for the engine\n");
    const int input = open("input", O_RDONLY);
    ASSERT_GE(input, 0);
    const int savedInput = dup(STDIN_FILENO);
    dup2(input, STDIN_FILENO);
    close(input);

    RunEngine(Form1, EngineCommand("probe \"a b\" c $HOME >x *"));
    if (savedInput >= 0) {
        dup2(savedInput, STDIN_FILENO);
        close(savedInput);
    } else {
        close(STDIN_FILENO);
    }
    close(leaked);

    auto probe = ReadProbe();
    // No shell: quotes group words, and nothing else is expanded or redirected.
    EXPECT_EQ(probe["args"], "[a b] [c] [$HOME] [>x] [*]");
    EXPECT_FALSE(fs::exists("x"));
    std::error_code error;
    EXPECT_TRUE(fs::equivalent(probe["cwd"], scratch_.Path(), error)) << probe["cwd"];
    EXPECT_EQ(probe["env"], "from the referee");
    EXPECT_EQ(probe["stdin"], "0");
    // 0, 1 and 2, then the lowest free numbers for the two the probe opens
    // itself (its record and the listing); anything inherited shows as more.
    EXPECT_EQ(probe["fds"], "0 1 2 3 4");
    EXPECT_GT(ReadAnswer(), 0);
}

TEST_F(LauncherTest, EngineWritesToTheReferee_sOutputAndErrorStreams)
{
    WriteScript("talker", "echo engine-out\necho engine-err >&2");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    RunEngine(Form1, "talker");
    const std::string error = testing::internal::GetCapturedStderr();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "engine-out\n");
    EXPECT_EQ(error, "engine-err\n");
}

// The default command "1.exe" means the engine lying next to the referee, even
// when a program of that name is on PATH.
TEST_F(LauncherTest, BareNameIsLookedForHereFirstThenOnPath)
{
    fs::create_directories("bin");
    fs::create_directories("sub");
    WriteScript("1.exe", "echo here > tavlon.out");
    WriteScript("bin/1.exe", "echo bin > tavlon.out");
    WriteScript("bin/2.exe", "echo bin > tavlon.out");
    WriteScript("sub/3.exe", "echo sub > tavlon.out");
    WriteScript("my engine", "echo spaced > tavlon.out");
    const char* path = std::getenv("PATH");
    ScopedEnvironment searched("PATH", (scratch_.Path() / "bin").string() + (path ? ":" + std::string(path) : ""));

    struct Case {
        std::string command;
        const char* ran;
    };
    const Case cases[] = {
        { "1.exe", "here" },
        { "2.exe", "bin" },
        { "./1.exe", "here" },
        { "bin/1.exe", "bin" },
        { "sub/3.exe", "sub" },
        { (scratch_.Path() / "sub/3.exe").string(), "sub" },
        { "  1.exe  ", "here" },
        { "\"my engine\" x", "spaced" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        fs::remove("tavlon.out");
        RunEngine(Form1, c.command);
        EXPECT_EQ(ReadFile("tavlon.out"), std::string(c.ran) + "\n");
    }
}

TEST_F(LauncherTest, CommandThatCannotRunIsReportedOnOneLine)
{
    fs::create_directories("sub");
    WriteFile("plain", "#!/bin/sh\necho ran > tavlon.out\n");
    WriteFile("junk", "not a program\n");
    fs::permissions("junk", fs::perms::owner_all);
    const std::string commands[] = {
        "",
        " \t ",
        "tavlon-no-such-engine",
        "missing/engine",
        "plain",
        "./plain",
        "sub",
        "./sub",
        scratch_.Path().string(),
        "./junk",
        "\"\"",
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE("command [" + command + "]");
        const std::string error = StderrOf([&] { RunEngine(Form1, command); });
        EXPECT_EQ(error.rfind("tavlon: cannot run the engine:", 0), 0u) << error;
        EXPECT_EQ(LineCount(error), 1) << error;
        EXPECT_TRUE(!error.empty() && error.back() == '\n') << error;
        EXPECT_FALSE(fs::exists("tavlon.out"));
    }
}

TEST_F(LauncherTest, WindowStaysAliveWhileTheEngineRuns)
{
    int fires = 0;
    TTimer* timer = AddTimer([&](TObject*) { ++fires; });
    RunEngine(Form1, EngineCommand("sleep 300"));
    timer->SetEnabled(false);
    EXPECT_GE(fires, 2);
    EXPECT_GT(ReadAnswer(), 0);
}

// The script keeps its pid through exec, so the engine's pid is known even
// when it dies before it could write anything.
TEST_F(LauncherTest, EngineThatEndedIsReaped)
{
    const char* modes[] = { "legal", "silent", "write 99", "crash" };
    for (const char* mode : modes) {
        SCOPED_TRACE(mode);
        fs::remove("engine.pid");
        fs::remove("tavlon.out");
        WriteScript("wrapped", "echo $$ > engine.pid\nexec \"" + Engine + "\" " + mode);
        RunEngine(Form1, "./wrapped");
        const int pid = ReadEnginePid();
        ASSERT_GT(pid, 0);
        EXPECT_FALSE(ProcessExists(pid));
    }
    EXPECT_EQ(ReadAnswer(), AnswerUnreadable);
}

TEST_F(LauncherTest, CloseRequestEndsTheWaitAndLeavesTheEngineRunning)
{
    struct Case {
        const char* name;
        void (*stop)(TForm1*);
    };
    const Case cases[] = {
        { "flag set", [](TForm1* form) { form->StopRequested = true; } },
        { "window closed", [](TForm1* form) { form->Close(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove("engine.pid");
        Form1->StopRequested = false;
        int pid = 0;
        int firesAfterStop = 0;
        TTimer* timer = AddTimer([&](TObject*) {
            if (pid == 0) {
                if ((pid = ReadEnginePid()) > 0)
                    c.stop(Form1);
            } else if (++firesAfterStop == 400) {
                // The wait ignored the request: ending the engine makes the
                // test fail instead of hang.
                kill(pid, SIGKILL);
            }
        });
        RunEngine(Form1, EngineCommand("hang"));
        timer->SetEnabled(false);
        EXPECT_TRUE(Form1->StopRequested);
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(ProcessExists(pid));
        KillProcess(pid);
    }
}
