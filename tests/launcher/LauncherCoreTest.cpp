/*
 * Tests the launcher in two parts: SplitCommand's splitting of a typed line into words, and
 * EngineProcess. SplitCommand is checked against a table of cases and against the examples table
 * in the README. EngineProcess starts a program in a chosen folder with chosen output, waits with
 * a time limit, kills, reaps and reports the exit status. Most launch tests run /bin/sh scripts
 * that write what they observe (working directory, session id, pids of processes they leave
 * behind) into files in a fresh /tmp folder, which the test then reads back. Several tests require
 * that no process an engine started outlives it, whether the engine exits, is killed, is dropped
 * or loses its caller.
 */
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "launcher/Launcher.h"

namespace fs = std::filesystem;

namespace {

// One row of SplitCommandTest: the typed line and the exact words it must split into.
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
        // mkdtemp replaces the XXXXXX in place, so pattern holds the new folder's path afterwards.
        // An ASSERT failing in SetUp stops the test before its body runs.
        char pattern[] = "/tmp/tavlon-launcher-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string folder_;
};

// Reads a whole file as text. A missing file gives an empty string, because the unopened stream
// yields no characters.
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

// The line ThreeQuotesAreOneLiteralQuote shows that in say """hi""" each run of three quotes gives
// one literal quote, so the second word is "hi" with its quotes. Single quotes, $, > and * pass
// through unchanged because no shell reads the line.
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

// Scans the README line by line. A row starting "| Typed |" opens the table and each row starting
// "| `" gives one example. Separator rows starting "|---" are skipped, and the first other line
// after the table has opened ends the scan.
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
            // The first span is the typed line and every later span is one expected word, so a row
            // with a single span expects no words.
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
    // Fewer than five rows means the table was not found, for example because its header changed.
    // The loop below would otherwise pass while checking nothing.
    ASSERT_GE(examples.size(), 5u) << "the table of examples is missing from " << README;
    for (const Example& example : examples)
        EXPECT_EQ(SplitCommand(example.typed), example.words) << example.typed;
}

TEST_F(ScratchFolder, EngineRunsInTheDirectoryItIsGiven)
{
    std::string error;
    // The braces build LaunchOptions with only the directory set. pwd's output goes to "where", a
    // relative name, so it lands in the folder the engine runs in.
    auto engine = EngineProcess::Start({ "/bin/sh", "-c", "pwd > where" }, { folder_ }, error);
    ASSERT_TRUE(engine) << error;
    EXPECT_TRUE(engine->Wait(-1));
    const std::string where = Slurp(folder_ + "/where");
    // Both paths go through canonical, so that differences of spelling such as symbolic links in
    // /tmp do not count.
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
    // The test's own descriptor is closed right after Start, yet both lines still arrive. The
    // engine therefore writes through descriptors of its own rather than this one.
    close(log);
    ASSERT_TRUE(engine) << error;
    EXPECT_TRUE(engine->Wait(-1));
    // Output and error share one file and are written in turn, so the order is fixed.
    EXPECT_EQ(Slurp(folder_ + "/log"), "out\nerr\n");
}

TEST_F(ScratchFolder, WaitGivesUpAfterItsTimeAndKillEndsTheEngine)
{
    std::string error;
    auto engine = EngineProcess::Start({ "/bin/sleep", "300" }, {}, error);
    ASSERT_TRUE(engine) << error;
    // Wait(50) gives up after 50 ms on a 300-second sleep and returns false, while Wait(-1)
    // elsewhere waits until the end. After Kill, Reap collects the process, and its status shows
    // that a signal ended it.
    EXPECT_FALSE(engine->Wait(50));
    engine->Kill();
    EXPECT_TRUE(engine->Reap());
    EXPECT_TRUE(WIFSIGNALED(engine->Status()));
}

TEST_F(ScratchFolder, EngineHasASessionOfItsOwn)
{
    std::string error;
    // ps prints the session id of the shell ($$), and the shell also writes its own pid. Equal
    // values mean the shell leads a session of its own. The getsid check then shows that session
    // is not the test's.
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
    // StartCommand takes the typed line rather than words. The error must quote the unfound name,
    // and an empty line must also fail.
    EXPECT_FALSE(EngineProcess::StartCommand("tavlon-no-such-engine", {}, error));
    EXPECT_NE(error.find("tavlon-no-such-engine"), std::string::npos);
    EXPECT_FALSE(EngineProcess::StartCommand("", {}, error));
}

namespace {

// kill with signal 0 only checks for the process. Success, or EPERM when the process belongs to
// another user, both mean a process with that pid exists. Zero and negative pids are refused
// because kill would then address process groups.
bool Exists(int pid)
{
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// Reads whitespace-separated pids until the first thing that is not a number. A missing file gives
// no pids.
std::vector<int> Pids(const std::string& path)
{
    std::vector<int> pids;
    std::ifstream in(path);
    for (int pid; in >> pid;)
        pids.push_back(pid);
    return pids;
}

// Waits, a few seconds at most, until the file holds this many lines.
bool AwaitLines(const std::string& path, size_t lines)
{
    // 1000 tries 10 ms apart bound the wait at roughly ten seconds of sleep.
    for (int i = 0; i < 1000; ++i) {
        const std::string text = Slurp(path);
        // Only whole lines are counted, so a pid counts once its echo has finished the line.
        if (size_t(std::count(text.begin(), text.end(), '\n')) >= lines)
            return true;
        usleep(10000);
    }
    return false;
}

// Processes left behind in every way a shell can leave one, their pids in
// "pids", one a line: in the background, in a session of its own, orphaned
// by a subshell, and stopped.
const std::string LeaveProcesses = "sleep 300 & echo $! > pids\n"
                                   "setsid sleep 300 & echo $! >> pids\n"
                                   "(sleep 300 & echo $! >> pids)\n"
                                   "sleep 300 & kill -STOP $!; echo $! >> pids\n";
// Equals the four echo lines of LeaveProcesses. Tests that also append the shell's own pid wait
// for LeftCount + 1 lines.
constexpr size_t LeftCount = 4;

} // namespace

TEST_F(ScratchFolder, EveryProcessTheEngineLeftIsStoppedWhenItEnds)
{
    std::string error;
    // exit 3 ends the shell while its four sleeps still run, one of them stopped. None of those
    // pids may exist once Wait returns, yet the status must still be the shell's own exit code 3.
    auto engine = EngineProcess::Start({ "/bin/sh", "-c", LeaveProcesses + "exit 3" }, { folder_ }, error);
    ASSERT_TRUE(engine) << error;
    ASSERT_TRUE(engine->Wait(-1));
    const std::vector<int> left = Pids(folder_ + "/pids");
    ASSERT_EQ(left.size(), LeftCount);
    for (int pid : left)
        EXPECT_FALSE(Exists(pid)) << pid;
    EXPECT_TRUE(engine->EndedByItself());
    EXPECT_TRUE(WIFEXITED(engine->Status()));
    EXPECT_EQ(WEXITSTATUS(engine->Status()), 3);
}

TEST_F(ScratchFolder, KillStopsTheEngineAndEverythingItStarted)
{
    std::string error;
    auto engine = EngineProcess::Start(
        { "/bin/sh", "-c", LeaveProcesses + "echo $$ >> pids\nwhile :; do sleep 1; done" }, { folder_ }, error);
    ASSERT_TRUE(engine) << error;
    // Waiting for all five lines makes sure every process was started and its pid written before
    // Kill, so none can start after it.
    ASSERT_TRUE(AwaitLines(folder_ + "/pids", LeftCount + 1));
    engine->Kill();
    EXPECT_TRUE(engine->Reap());
    for (int pid : Pids(folder_ + "/pids"))
        EXPECT_FALSE(Exists(pid)) << pid;
    // The engine ended by Kill, so EndedByItself is false, unlike when the shell exits on its own.
    EXPECT_FALSE(engine->EndedByItself());
    EXPECT_TRUE(WIFSIGNALED(engine->Status()));
}

TEST_F(ScratchFolder, DroppingTheEngineStopsIt)
{
    std::string error;
    // exec replaces the shell with sleep under the same pid, so the pid in the file is the engine
    // itself.
    auto engine = EngineProcess::Start({ "/bin/sh", "-c", "echo $$ > pids; exec sleep 300" }, { folder_ }, error);
    ASSERT_TRUE(engine) << error;
    ASSERT_TRUE(AwaitLines(folder_ + "/pids", 1));
    engine.reset();
    // Checked once, with no polling, so dropping the engine must not return before the process is
    // gone.
    EXPECT_FALSE(Exists(Pids(folder_ + "/pids").at(0)));
}

// A signal the engine sends to "its group" must not reach whoever started it;
// were it to, this test's process would die of it.
TEST_F(ScratchFolder, KillZeroReachesOnlyTheEngine)
{
    // kill with pid 0 signals the sender's own process group. Each signal must reach the shell and
    // its background sleep but not this test's process. The shell dies of each signal, so Wait
    // returns without the final sleep 300.
    for (const char* signal : { "TERM", "KILL", "INT", "HUP" }) {
        SCOPED_TRACE(signal);
        std::string error;
        auto engine = EngineProcess::Start(
            { "/bin/sh", "-c", std::string("sleep 300 & echo $! > pids; kill -") + signal + " 0; sleep 300" },
            { folder_ }, error);
        ASSERT_TRUE(engine) << error;
        ASSERT_TRUE(engine->Wait(-1));
        EXPECT_TRUE(engine->EndedByItself());
        EXPECT_TRUE(WIFSIGNALED(engine->Status()));
        EXPECT_FALSE(Exists(Pids(folder_ + "/pids").at(0)));
    }
}

// The keeper notices its caller's death by the socket closing, so even a
// caller killed outright leaves no engine behind.
TEST_F(ScratchFolder, CallerThatDiesLeavesNoEngineBehind)
{
    // The forked child stands in for a caller. It starts an engine, waits until all five pids are
    // written, then kills itself with SIGKILL, so nothing of its own cleanup runs.
    const pid_t caller = fork();
    ASSERT_GE(caller, 0);
    if (caller == 0) {
        std::string error;
        auto engine = EngineProcess::Start(
            { "/bin/sh", "-c", LeaveProcesses + "echo $$ >> pids; exec sleep 300" }, { folder_ }, error);
        AwaitLines(folder_ + "/pids", LeftCount + 1);
        raise(SIGKILL);
    }
    waitpid(caller, nullptr, 0);
    const std::vector<int> pids = Pids(folder_ + "/pids");
    ASSERT_EQ(pids.size(), LeftCount + 1);
    // Each pid gets up to about ten seconds to vanish, since the processes end only after the
    // keeper sees the caller gone.
    for (int pid : pids) {
        for (int i = 0; i < 1000 && Exists(pid); ++i)
            usleep(10000);
        EXPECT_FALSE(Exists(pid)) << pid;
    }
}

// Nothing of the caller's stays open in the keeper: a pipe whose other end
// the caller closes reads its end at once, even while an engine runs.
TEST_F(ScratchFolder, KeeperHoldsNoneOfTheCallersDescriptors)
{
    // The pipe exists before Start. Had the keeper inherited its write end, the read below would
    // block instead of returning 0 at end of file.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    std::string error;
    auto engine = EngineProcess::Start({ "/bin/sleep", "300" }, {}, error);
    ASSERT_TRUE(engine) << error;
    close(pipe[1]);
    char byte;
    EXPECT_EQ(read(pipe[0], &byte, 1), 0);
    close(pipe[0]);
}

TEST_F(ScratchFolder, EnginesRunSideBySideAndEndApart)
{
    std::string error;
    auto first = EngineProcess::Start({ "/bin/sleep", "300" }, {}, error);
    // The second shell exits at once but leaves a sleep behind.
    auto second = EngineProcess::Start({ "/bin/sh", "-c", "sleep 300 & exit 0" }, {}, error);
    ASSERT_TRUE(first && second) << error;
    EXPECT_TRUE(second->Wait(-1));
    // Ending the second engine must not touch the first, so the first is still running and Reap
    // gives false until Kill.
    EXPECT_FALSE(first->Reap());
    first->Kill();
    EXPECT_TRUE(first->Reap());
}

// Standard output and error are shared only while they are a terminal, so a
// caller whose output is captured is never held open by an engine.
TEST_F(ScratchFolder, OutputIsSharedOnlyWithATerminal)
{
    // A pseudo-terminal pair. terminal is the master end that the test reads, and screen is the
    // slave end that stands for a caller's terminal.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const int screen = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(screen, 0);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);

    struct Case {
        const char* name;
        int fd;
    } cases[] = { { "terminal", screen }, { "pipe", pipe[1] } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Standard output and error point at the case's descriptor only around Start. Restoring
        // them at once keeps gtest's own output on the real ones.
        const int savedOut = dup(STDOUT_FILENO);
        const int savedErr = dup(STDERR_FILENO);
        dup2(c.fd, STDOUT_FILENO);
        dup2(c.fd, STDERR_FILENO);
        std::string error;
        auto engine = EngineProcess::Start(
            { "/bin/sh", "-c", "echo out; echo err >&2; readlink /proc/$$/fd/2 > where" }, { folder_ }, error);
        dup2(savedOut, STDOUT_FILENO);
        dup2(savedErr, STDERR_FILENO);
        close(savedOut);
        close(savedErr);
        ASSERT_TRUE(engine) << error;
        ASSERT_TRUE(engine->Wait(-1));
        // readlink of the shell's descriptor 2 names where its errors go. That is the
        // pseudo-terminal's path when the caller's output was a terminal, and /dev/null when it
        // was a pipe.
        EXPECT_EQ(Slurp(folder_ + "/where"), (c.fd == screen ? std::string(ptsname(terminal)) : "/dev/null") + "\n");
    }
    close(pipe[1]);
    char buffer[64];
    // By now both engines have ended. With this write end closed, read returns 0 only if nothing
    // was written to the pipe and no copy of its write end stayed open.
    EXPECT_EQ(read(pipe[0], buffer, sizeof buffer), 0) << "nothing reached the pipe";
    const int flags = fcntl(terminal, F_GETFL);
    fcntl(terminal, F_SETFL, flags | O_NONBLOCK);
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    // The terminal turns each \n into \r\n on output, so the two lines read back as
    // "out\r\nerr\r\n". Non-blocking mode keeps the read from hanging if nothing arrived.
    EXPECT_EQ(std::string(buffer, got > 0 ? size_t(got) : 0), "out\r\nerr\r\n");
    close(pipe[0]);
    close(screen);
    close(terminal);
}

struct Unrunnable {
    const char* name;
    std::vector<std::string> words;
    std::string error;
};

class CannotRunTest : public ScratchFolder, public testing::WithParamInterface<Unrunnable> {
protected:
    // Works from inside the scratch folder so that the cases' relative names resolve there. The
    // folder holds a subfolder, a script without execute permission, an executable with no #!
    // line, and an executable whose #! names an interpreter that does not exist.
    void SetUp() override
    {
        ScratchFolder::SetUp();
        previous_ = fs::current_path();
        fs::current_path(folder_);
        fs::create_directory("folder");
        std::ofstream("plain") << "#!/bin/sh\n";
        std::ofstream("junk") << "not a program\n";
        fs::permissions("junk", fs::perms::owner_all);
        std::ofstream("orphan") << "#!/no/such/interpreter\n";
        fs::permissions("orphan", fs::perms::owner_all);
    }
    void TearDown() override
    {
        // The working directory goes back before the folder is removed, so the process is not left
        // inside a deleted folder.
        fs::current_path(previous_);
        ScratchFolder::TearDown();
    }
    fs::path previous_;
};

TEST_P(CannotRunTest, SaysWhyAsAPersonReadsIt)
{
    std::string error;
    EXPECT_FALSE(EngineProcess::Start(GetParam().words, {}, error));
    EXPECT_EQ(error, GetParam().error);
}

// Each error quotes the first word exactly as given. In ArgumentsTooLong, a single 200000-byte
// argument exceeds the kernel's limit on one argument string.
INSTANTIATE_TEST_SUITE_P(Commands, CannotRunTest,
    testing::Values(Unrunnable { "NoWords", {}, "Cannot run \"\": the command is empty" },
        Unrunnable { "Missing", { "1.exe" }, "Cannot run \"1.exe\": no such program" },
        Unrunnable { "MissingPath", { "./sub/1.exe" }, "Cannot run \"./sub/1.exe\": no such program" },
        Unrunnable { "Folder", { "./folder" }, "Cannot run \"./folder\": it is a folder" },
        Unrunnable { "BareFolder", { "folder" }, "Cannot run \"folder\": it is a folder" },
        Unrunnable { "NotExecutable", { "plain" }, "Cannot run \"plain\": not executable" },
        Unrunnable { "NoShebang", { "./junk" }, "Cannot run \"./junk\": not a program (no #! line)" },
        Unrunnable { "MissingInterpreter", { "./orphan" }, "Cannot run \"./orphan\": its interpreter was not found" },
        Unrunnable { "Device", { "/dev/null" }, "Cannot run \"/dev/null\": not a program file" },
        Unrunnable { "ArgumentsTooLong", { "/bin/true", std::string(200000, 'x') },
            "Cannot run \"/bin/true\": the argument list is too long" }),
    [](const testing::TestParamInfo<Unrunnable>& info) { return std::string(info.param.name); });
