#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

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

// Captured here, so not a terminal: what the engine writes goes nowhere, and
// nobody reading the referee's output waits on an engine.
TEST_F(LauncherTest, EngineOutputGoesNowhereWhileTheReferee_sIsCaptured)
{
    WriteScript("talker", "echo engine-out\necho engine-err >&2\necho 1 > tavlon.out");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const EngineRun run = RunEngine(Form1, "talker");
    const std::string error = testing::internal::GetCapturedStderr();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(run, EngineRun::Ended);
    EXPECT_EQ(ReadFile("tavlon.out"), "1\n");
    EXPECT_EQ(output, "");
    EXPECT_EQ(error, "");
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
    struct Case {
        std::string command;
        std::string reason;
    };
    const Case cases[] = {
        { "", "Cannot run \"\": the command is empty" },
        { " \t ", "Cannot run \"\": the command is empty" },
        { "\"\"", "Cannot run \"\": the command is empty" },
        { "tavlon-no-such-engine", "Cannot run \"tavlon-no-such-engine\": no such program" },
        { "missing/engine -x", "Cannot run \"missing/engine\": no such program" },
        { "plain", "Cannot run \"plain\": not executable" },
        { "./plain", "Cannot run \"./plain\": not executable" },
        { "sub", "Cannot run \"sub\": it is a folder" },
        { "./sub", "Cannot run \"./sub\": it is a folder" },
        { scratch_.Path().string(), "Cannot run \"" + scratch_.Path().string() + "\": it is a folder" },
        { "./junk", "Cannot run \"./junk\": not a program (no #! line)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("command [" + c.command + "]");
        String reason;
        EngineRun run = EngineRun::Ended;
        const std::string error = StderrOf([&] { run = RunEngine(Form1, c.command, &reason); });
        EXPECT_EQ(run, EngineRun::NotStarted);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(error, "tavlon: " + c.reason + "\n");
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

TEST_F(LauncherTest, CloseRequestEndsTheWaitAndStopsTheEngine)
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
        const EngineRun run = RunEngine(Form1, EngineCommand("hang"));
        timer->SetEnabled(false);
        EXPECT_EQ(run, EngineRun::Stopped);
        EXPECT_TRUE(Form1->StopRequested);
        ASSERT_GT(pid, 0);
        EXPECT_FALSE(ProcessExists(pid));
        EXPECT_LT(firesAfterStop, 400);
    }
}

// Whether a child of this process still runs: the engine's keeper does until
// it has stopped everything the engine left. One that has ended stays listed,
// as a zombie, until the referee reaps it.
bool HasChildren()
{
    std::istringstream list(ReadFile("/proc/self/task/" + std::to_string(getpid()) + "/children"));
    for (int pid; list >> pid;) {
        const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
        const size_t name = stat.rfind(')');
        if (name != std::string::npos && stat.size() > name + 2 && stat[name + 2] != 'Z')
            return true;
    }
    return false;
}

// A close that comes after the engine has ended, before the referee looked,
// does not take the engine's finished answer away. The engine ends only when
// told to, from inside the window's message handling, which then waits until
// it and its keeper are gone before it asks to close.
TEST_F(LauncherTest, EngineThatEndedBeforeTheCloseIsJudged)
{
    WriteScript("quick", "echo 44 > tavlon.out\nwhile [ ! -e go ]; do sleep 0.01; done");
    AddTimer([](TObject*) {
        if (Form1->StopRequested)
            return;
        WriteFile("go", "");
        for (int i = 0; i < 1000 && HasChildren(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Form1->StopRequested = true;
    });
    EXPECT_EQ(RunEngine(Form1, "./quick"), EngineRun::Ended);
    EXPECT_TRUE(Form1->StopRequested);
    EXPECT_FALSE(HasChildren());
}

// An engine that leaves its answer and a process behind: once the referee
// has the answer, nothing of the engine runs any more.
TEST_F(LauncherTest, NothingTheEngineLeftOutlivesItsTurn)
{
    WriteScript("leaver",
        "(sleep 300 & echo $! > engine.pid)\nsetsid sh -c 'echo $$ >> engine.pid; sleep 300' &\n"
        "while [ $(wc -l < engine.pid) -lt 2 ]; do sleep 0.01; done\necho 44 > tavlon.out");
    EXPECT_EQ(RunEngine(Form1, "./leaver"), EngineRun::Ended);
    std::istringstream pids(ReadFile("engine.pid"));
    int count = 0;
    for (int pid; pids >> pid; ++count)
        EXPECT_FALSE(ProcessExists(pid)) << pid;
    EXPECT_EQ(count, 2);
}
