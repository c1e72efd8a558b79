#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

extern char** environ;

namespace {

using namespace std::chrono_literals;

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

void Put(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool Exists(int pid)
{
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// Polls until the condition holds, twenty seconds at most.
template <class Condition> bool Eventually(Condition condition)
{
    for (int i = 0; i < 2000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

// The pids in a file, one a line, once its last line is whole.
std::vector<int> Pids(const fs::path& path)
{
    const std::string text = Slurp(path);
    std::vector<int> pids;
    if (text.empty() || text.back() != '\n')
        return pids;
    std::istringstream in(text);
    for (int pid; in >> pid;)
        pids.push_back(pid);
    return pids;
}

// A virtual X display of one test's own, which the test may take away.
class XServer {
public:
    XServer()
    {
        int pipe[2];
        if (::pipe(pipe) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 3);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&actions, 4);
        const char* argv[] = { "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr };
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(pipe[1]);
        std::string number;
        pollfd wanted { pipe[0], POLLIN, 0 };
        for (char c; poll(&wanted, 1, 20000) > 0 && read(pipe[0], &c, 1) == 1 && c != '\n';)
            number += c;
        close(pipe[0]);
        if (!number.empty())
            display_ = ":" + number;
    }
    ~XServer() { Stop(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& Display() const { return display_; }
    void Stop()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    std::string display_;
};

struct RefereeOptions {
    // Where its standard output and error go; -1 to a file "referee.err".
    int outputFd = -1;
    // The largest file it may write, or none.
    long fileSizeLimit = -1;
};

// The referee program started in a folder of its own on a display.
class Referee {
public:
    Referee(const fs::path& folder, const std::string& display, const RefereeOptions& options = {})
        : folder_(folder)
        , display_(display)
    {
        pid_ = fork();
        if (pid_ != 0)
            return;
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("QT_QPA_PLATFORM");
        const int output
            = options.outputFd >= 0 ? options.outputFd : open("referee.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        if (options.fileSizeLimit >= 0) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit { rlim_t(options.fileSizeLimit), rlim_t(options.fileSizeLimit) };
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        closefrom(3);
        execl(TAVLON_BINARY, "tavlon", nullptr);
        _exit(127);
    }
    ~Referee()
    {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Referee(const Referee&) = delete;
    Referee& operator=(const Referee&) = delete;

    int Pid() const { return pid_; }

    // The window's id once it shows, or empty.
    std::string Window() const
    {
        return Output("timeout 20 xdotool search --sync --onlyvisible --name '^Tavlon$' 2>/dev/null | head -n 1");
    }

    // Clicks square 21, Black's first move, until the engine has started and
    // written its pid: clicks before the referee waits for one are ignored.
    bool PlayBlackUntilTheEngineRuns(const std::string& window) const
    {
        return Eventually([&] {
            if (!Pids(folder_ / "engine.pid").empty())
                return true;
            std::system(("DISPLAY=" + display_ + " xdotool mousemove --window " + window + " 252 148 click 1").c_str());
            std::this_thread::sleep_for(100ms);
            return !Pids(folder_ / "engine.pid").empty();
        });
    }

    // The exit status, once it has ended; -1 when it has not within twenty
    // seconds.
    int Exit()
    {
        int status = 0;
        if (!Eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }))
            return -1;
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    std::string Output(const std::string& command) const
    {
        std::string result;
        if (std::FILE* pipe = popen(("DISPLAY=" + display_ + " " + command).c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe))
                result += buffer;
            pclose(pipe);
        }
        while (!result.empty() && (result.back() == '\n' || result.back() == ' '))
            result.pop_back();
        return result;
    }

    fs::path folder_;
    std::string display_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

// An engine that leaves a process behind, in a session of its own and holding
// the engine's output, writes both pids and thinks for good.
const std::string LingeringEngine = "setsid sleep 300 &\n"
                                    "echo $! > left.pid\n"
                                    "sleep 300 &\n"
                                    "echo $! >> left.pid\n"
                                    "echo $$ > engine.pid\n"
                                    "while :; do sleep 1; done\n";

class ProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tavlon-program-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        Put(folder_ / "engine", "#!/bin/sh\n" + LingeringEngine);
        fs::permissions(folder_ / "engine", fs::perms::owner_all);
        Put(folder_ / "settings", Command() + "\r\n");
        ASSERT_FALSE(x_.Display().empty()) << "Xvfb did not start";
    }
    void TearDown() override
    {
        for (int pid : Pids(folder_ / "left.pid"))
            kill(pid, SIGKILL);
        for (int pid : Pids(folder_ / "engine.pid"))
            kill(pid, SIGKILL);
        fs::remove_all(folder_);
    }

    std::string Command() const { return (folder_ / "engine").string() + " --think"; }

    // Nothing the engine started runs any more.
    void ExpectNoEngineLeft()
    {
        const std::vector<int> engine = Pids(folder_ / "engine.pid");
        const std::vector<int> left = Pids(folder_ / "left.pid");
        ASSERT_EQ(engine.size(), 1u);
        ASSERT_EQ(left.size(), 2u);
        for (int pid : { engine[0], left[0], left[1] })
            EXPECT_FALSE(Exists(pid)) << pid;
    }

    XServer x_;
    fs::path folder_;
};

struct EndCase {
    const char* name;
    int signal; // 0: the display goes away
    bool engineRuns; // else Black is to move
};

class SessionEnd : public ProgramTest, public testing::WithParamInterface<EndCase> { };

// However the session ends, the referee ends as a close ends it: the match
// scored by the board (an unfinished engine turn not judged), the report
// written, the command kept, the engine and what it left stopped, exit 0.
TEST_P(SessionEnd, EndsTheRefereeAsACloseDoes)
{
    Referee referee(folder_, x_.Display());
    const std::string window = referee.Window();
    ASSERT_FALSE(window.empty()) << Slurp(folder_ / "referee.err");
    if (GetParam().engineRuns)
        ASSERT_TRUE(referee.PlayBlackUntilTheEngineRuns(window)) << Slurp(folder_ / "referee.err");
    else
        std::this_thread::sleep_for(1500ms); // the match starts a second after the window

    if (GetParam().signal != 0)
        kill(referee.Pid(), GetParam().signal);
    else
        x_.Stop();

    EXPECT_EQ(referee.Exit(), 0) << Slurp(folder_ / "referee.err");
    EXPECT_EQ(Slurp(folder_ / "report"), GetParam().engineRuns ? "1\r\n0\r\n" : "0\r\n0\r\n");
    EXPECT_EQ(Slurp(folder_ / "settings"), Command() + "\r\n");
    if (GetParam().engineRuns)
        ExpectNoEngineLeft();
}

INSTANTIATE_TEST_SUITE_P(Ends, SessionEnd,
    testing::Values(EndCase { "TermWhileBlackIsToMove", SIGTERM, false },
        EndCase { "TermWhileTheEngineRuns", SIGTERM, true }, EndCase { "HangUpWhileTheEngineRuns", SIGHUP, true },
        EndCase { "InterruptWhileTheEngineRuns", SIGINT, true }, EndCase { "DisplayLostWhileBlackIsToMove", 0, false },
        EndCase { "DisplayLostWhileTheEngineRuns", 0, true }),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// out=$(tavlon): the script reads the referee's output to its end, which
// comes only when nobody holds it open any more; an engine's leftover must not.
TEST_F(ProgramTest, CapturedOutputEndsWhenTheRefereeExits)
{
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    RefereeOptions options;
    options.outputFd = pipe[1];
    Referee referee(folder_, x_.Display(), options);
    close(pipe[1]);
    const std::string window = referee.Window();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(referee.PlayBlackUntilTheEngineRuns(window));
    kill(referee.Pid(), SIGTERM);

    std::string captured;
    bool ended = false;
    pollfd wanted { pipe[0], POLLIN, 0 };
    for (int i = 0; i < 200 && !ended && poll(&wanted, 1, 100) >= 0; ++i) {
        char buffer[256];
        const ssize_t got = wanted.revents ? read(pipe[0], buffer, sizeof buffer) : -1;
        if (got > 0)
            captured.append(buffer, size_t(got));
        ended = got == 0;
    }
    close(pipe[0]);
    EXPECT_TRUE(ended) << "the output stayed open after the referee exited";
    EXPECT_EQ(referee.Exit(), 0) << captured;
}

// A report left from an earlier run is never taken for this one's: it is
// removed at the start, and when the new one cannot be written the exit
// status says so, with the file and the reason on standard error.
TEST_F(ProgramTest, ExitStatusIsOneWhenTheReportCannotBeWritten)
{
    Put(folder_ / "report", "2\r\n1\r\n");
    // No file may grow, the output file neither: a pipe takes what it says.
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    RefereeOptions options;
    options.outputFd = pipe[1];
    options.fileSizeLimit = 0;
    Referee referee(folder_, x_.Display(), options);
    close(pipe[1]);
    ASSERT_FALSE(referee.Window().empty());
    std::this_thread::sleep_for(1500ms);
    kill(referee.Pid(), SIGTERM);

    EXPECT_EQ(referee.Exit(), 1);
    std::string said;
    char buffer[256];
    for (ssize_t got; (got = read(pipe[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, size_t(got));
    close(pipe[0]);
    EXPECT_FALSE(fs::exists(folder_ / "report"));
    EXPECT_NE(
        said.find(std::string("tavlon: cannot write \"report\": ") + std::strerror(EFBIG) + "\n"), std::string::npos)
        << said;
}

} // namespace
