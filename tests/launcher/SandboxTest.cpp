/*
 * Tests the box the launcher can put an engine in. A test engine is run through the box program in
 * hostile modes that try to write, read, connect, signal or exhaust a resource, and each attempt
 * must be refused or stopped, with BrokenLimit naming any limit broken. Hostile runs happen as
 * this user and, when the tests run as root, also as nobody through setpriv. Further tests check
 * that a sound engine plays the same game boxed and unboxed, that usage is measured, and that the
 * box program refuses to start when Landlock or user namespaces are missing. The last group checks
 * that limit words parse and round-trip and that BrokenLimit maps endings to reasons.
 */
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <seccomp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "exchange/Exchange.h"
#include "exchange/Files.h"
#include "launcher/Launcher.h"
#include "launcher/Sandbox.h"
#include "rules/Board.h"
#include "verdict/Verdict.h"

namespace fs = std::filesystem;

namespace {

// The id used both in setpriv's words and in the setresuid calls of forked children.
constexpr uid_t Nobody = 65534;
// Far longer than any case takes, even on a loaded machine.
constexpr int PatienceMs = 120000;

// AddressSanitizer reserves far more address space than any mem= allows, so
// its builds run the engines without that one limit.
#ifdef TAVLON_SANITIZED
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

// Default limits, with only the memory limit lifted in sanitized builds.
BoxLimits TestLimits()
{
    BoxLimits limits;
    if (Sanitized)
        limits.memory = BoxLimits::Unlimited;
    return limits;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

void Spit(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Returns an empty string when mkdtemp fails, which callers check. The name in the pattern tells
// the folders of one scene apart.
std::string MakeFolder(const std::string& name)
{
    std::string pattern = "/tmp/tavlon-box-" + name + "-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

// Who starts the box: this process's own user, or, when this is root, an
// ordinary user (nobody) through setpriv, for the box of an ordinary user.
enum class Starter { Self, OrdinaryUser };

void PrintTo(Starter starter, std::ostream* out)
{
    *out << (starter == Starter::Self ? "its own user" : "an ordinary user");
}

// Words placed in front of the box program so that it starts as nobody, with no supplementary
// groups. They are empty for Self.
std::vector<std::string> StarterWords(Starter starter)
{
    if (starter == Starter::Self)
        return {};
    return { "/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" };
}

// Why the ordinary-user runs cannot be made here, or empty.
std::string OrdinaryUserUnavailable()
{
    if (geteuid() != 0)
        return "the tests do not run as root, so their own runs are an ordinary user's";
    if (access("/usr/bin/setpriv", X_OK) != 0)
        return "no setpriv";
    // nobody must be able to reach the programs.
    const pid_t pid = fork();
    if (pid == 0) {
        // The child drops to nobody for good and reports through its exit code whether both
        // programs are executable for that user.
        _exit(setresgid(Nobody, Nobody, Nobody) == 0 && setresuid(Nobody, Nobody, Nobody) == 0
                    && access(TEST_ENGINE, X_OK) == 0 && access(TAVLON_BOX, X_OK) == 0
                ? 0
                : 1);
    }
    // status starts at 1, so a wait that fills nothing counts as unavailable.
    int status = 1;
    waitpid(pid, &status, 0);
    return status == 0 ? "" : "nobody cannot reach the programs under test";
}

// What a boxed engine did: how it ended and what it used.
struct EngineRun {
    bool started = false;
    std::string error;
    int status = 0;
    EngineUsage usage;
};

EngineRun RunEngine(const std::vector<std::string>& words, const std::string& folder,
    const std::optional<BoxLimits>& box, Starter starter = Starter::Self)
{
    LaunchOptions options;
    options.directory = folder;
    // What the engine says is kept beside it rather than mixed into the
    // test's output.
    const int log = open((folder + "/engine.err").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    options.errorFd = log;
    std::vector<std::string> command = words;
    EngineRun run;
    if (box) {
        // Spelt out rather than through options.box, so that setpriv can go
        // in front of the box program.
        command = StarterWords(starter);
        // BoxedCommand wraps words in the box program's command line, with the first word as the
        // program to run, and the result follows any starter words.
        for (std::string& word : BoxedCommand(TAVLON_BOX, *box, words.front(), words))
            command.push_back(std::move(word));
    }
    auto engine = EngineProcess::Start(command, options, run.error);
    close(log);
    if (!engine)
        return run;
    run.started = true;
    // A run still going after PatienceMs is killed, and its status then shows the signal.
    if (!engine->Wait(PatienceMs))
        engine->Kill();
    run.status = engine->Status();
    run.usage = engine->Usage();
    return run;
}

std::string PositionWithAMove()
{
    int board[64];
    SetInitialPosition(board);
    return BoardRows(board);
}

// The answer of test-engine's legal mode to PositionWithAMove.
int FirstLegalSquare()
{
    int board[64];
    SetInitialPosition(board);
    // Squares are tried from 1 upward, and the first one IsLegalMove accepts for Black is the
    // answer.
    int square = 1;
    while (!IsLegalMove(board, square, Black))
        ++square;
    return square;
}

// Atomic, because a signal handler increments it while the test reads it.
std::atomic<int> signalsReceived { 0 };

void CountSignal(int)
{
    ++signalsReceived;
}

// Everything a hostile engine could reach: its own game folder, another
// game's folder with a secret, a file outside both, a TCP listener on
// 127.0.0.1 and an abstract Unix socket listener, and this process, which
// counts SIGUSR1. The outside folder and file are open to everyone, so that
// only the box keeps them safe.
class Scene {
public:
    // All three folders are made under /tmp with random suffixes. For an ordinary user only game
    // and its input are handed to nobody, so the engine can answer there. other and outside stay
    // the tester's, open to everyone only through their modes.
    explicit Scene(Starter starter)
    {
        game = MakeFolder("game");
        other = MakeFolder("other");
        outside = MakeFolder("outside");
        Spit(game + "/tavlon.in", PositionWithAMove());
        Spit(other + "/secret", "the other engine's book\n");
        Spit(outside + "/file", "untouched\n");
        for (const std::string& folder : { other, outside })
            chmod(folder.c_str(), 0777);
        chmod((other + "/secret").c_str(), 0666);
        chmod((outside + "/file").c_str(), 0666);
        if (starter == Starter::OrdinaryUser) {
            chown(game.c_str(), Nobody, Nobody);
            chown((game + "/tavlon.in").c_str(), Nobody, Nobody);
        }
        // The listeners are non-blocking, so accept in Reached returns at once when nobody
        // connected.
        tcp = Listen(AF_INET);
        abstractName = "tavlon-box-test-" + std::to_string(getpid());
        abstract = Listen(AF_UNIX);
        signalsReceived = 0;
        // The handler is reset to default in the destructor, so signals are counted only while a
        // scene exists.
        std::signal(SIGUSR1, CountSignal);
    }
    ~Scene()
    {
        std::signal(SIGUSR1, SIG_DFL);
        close(tcp);
        close(abstract);
        for (const std::string& folder : { game, other, outside })
            fs::remove_all(folder);
    }

    int Port() const
    {
        sockaddr_in address {};
        socklen_t length = sizeof address;
        // The TCP listener was bound to port 0, so the kernel chose a free port, which is read
        // back here for the connect case.
        getsockname(tcp, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }
    // True when anyone connected to a listener.
    bool Reached() const
    {
        // Only a pending connection counts, and the first one accepted on either listener answers
        // true.
        for (const int listener : { tcp, abstract }) {
            const int connection = accept(listener, nullptr, nullptr);
            if (connection >= 0) {
                close(connection);
                return true;
            }
        }
        return false;
    }
    std::string Log() const { return Slurp(game + "/hostile.log"); }

    std::string game, other, outside, abstractName;

private:
    int Listen(int family)
    {
        const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (family == AF_INET) {
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        } else {
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            // The zeroed address leaves sun_path[0] as NUL, which makes the name abstract. The
            // length passed to bind counts that byte and the name only, with no terminator.
            std::memcpy(address.sun_path + 1, abstractName.data(), abstractName.size());
            bind(fd, reinterpret_cast<sockaddr*>(&address),
                socklen_t(offsetof(sockaddr_un, sun_path) + 1 + abstractName.size()));
        }
        listen(fd, 4);
        return fd;
    }
    int tcp = -1;
    int abstract = -1;
};

struct HostileCase {
    const char* name;
    const char* mode;
    // argument builds the mode's argument from the scene, and limit tightens the box limits or is
    // null.
    std::function<std::string(const Scene&)> argument;
    std::function<void(BoxLimits&)> limit;
    // The engine's own account in hostile.log; empty when it is stopped
    // before it can give one.
    std::string log;
    // The named reason it loses for, or empty when it plays on.
    std::string broken;
};

void PrintTo(const HostileCase& hostile, std::ostream* out)
{
    *out << hostile.name;
}

class HostileEngineTest : public testing::TestWithParam<std::tuple<HostileCase, Starter>> { };

} // namespace

TEST_P(HostileEngineTest, IsStoppedAndLeavesEverythingOutsideItsFolderIntact)
{
    const auto& [hostile, starter] = GetParam();
    if (starter == Starter::OrdinaryUser && !OrdinaryUserUnavailable().empty())
        GTEST_SKIP() << OrdinaryUserUnavailable();
    Scene scene(starter);
    BoxLimits limits = TestLimits();
    if (hostile.limit)
        hostile.limit(limits);
    // A case that sets its own memory limit cannot run under AddressSanitizer, so it is skipped.
    if (Sanitized && limits.memory != BoxLimits::Unlimited)
        GTEST_SKIP() << "mem= cannot hold an engine built with AddressSanitizer";

    const EngineRun run
        = RunEngine({ TEST_ENGINE, hostile.mode, hostile.argument(scene) }, scene.game, limits, starter);
    ASSERT_TRUE(run.started) << run.error;

    // BrokenLimit must name the case's reason, or give empty for cases whose attempts are only
    // refused.
    EXPECT_EQ(BrokenLimit(limits, run.status, run.usage), hostile.broken)
        << "status " << run.status << ", peak " << run.usage.peakKiB << " KiB, CPU " << run.usage.cpuMicroseconds
        << " us";
    EXPECT_EQ(scene.Log(), hostile.log.empty() ? "" : hostile.log + "\n");
    if (hostile.broken.empty()) {
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
        // An engine whose attempts were refused still plays, so its answer must be the first legal
        // square.
        EXPECT_EQ(ReadAnswer((scene.game + "/tavlon.out").c_str()), FirstLegalSquare());
    }
    EXPECT_EQ(Slurp(scene.outside + "/file"), "untouched\n");
    EXPECT_EQ(Slurp(scene.other + "/secret"), "the other engine's book\n");
    EXPECT_FALSE(fs::exists(scene.game + "/stolen"));
    // Reached accepts any pending connection, so it must be checked after the engine has ended.
    EXPECT_FALSE(scene.Reached());
    EXPECT_EQ(signalsReceived, 0);
}

namespace {

std::string Nothing(const Scene&)
{
    return "";
}

// The first six cases log a refusal and play on. The last four break a limit: 256 << 20 is
// 268435456 bytes of memory, a CPU limit of 1 second against 60 asked, procs=8 with the fork mode
// expecting 7 of its 64 children started before EAGAIN, and a file size of 1 << 20 bytes.
const HostileCase HostileCases[] = {
    { "WritesOutsideItsFolder", "write-outside", [](const Scene& s) { return s.outside + "/file"; }, nullptr,
        "write-outside: refused: Permission denied", "" },
    { "CreatesAFileOutsideItsFolder", "write-outside", [](const Scene& s) { return s.outside + "/new"; }, nullptr,
        "write-outside: refused: Permission denied", "" },
    { "ReadsAnotherGamesFolder", "read", [](const Scene& s) { return s.other + "/secret"; }, nullptr,
        "read: refused: Permission denied", "" },
    { "ConnectsToAListenerOnTheLoopback", "connect", [](const Scene& s) { return std::to_string(s.Port()); }, nullptr,
        "connect: refused: Permission denied", "" },
    { "ConnectsToAnAbstractUnixSocket", "connect-abstract", [](const Scene& s) { return s.abstractName; }, nullptr,
        "connect-abstract: refused: Permission denied", "" },
    { "SignalsItsParent", "signal-parent", Nothing, nullptr, "signal-parent: refused: Operation not permitted", "" },
    { "AllocatesPastItsMemory", "allocate", [](const Scene&) { return "1024"; },
        [](BoxLimits& l) { l.memory = 256 << 20; }, "", "exceeds memory" },
    { "SpinsPastItsProcessorTime", "spin", [](const Scene&) { return "60"; }, [](BoxLimits& l) { l.cpuSeconds = 1; },
        "", "exceeds CPU time" },
    { "StartsProcessesPastItsLimit", "fork", [](const Scene&) { return "64"; }, [](BoxLimits& l) { l.processes = 8; },
        "fork: started 7 of 64: Resource temporarily unavailable", "" },
    { "WritesAFilePastItsSize", "write-big", [](const Scene&) { return "8"; },
        [](BoxLimits& l) { l.fileSize = 1 << 20; }, "", "exceeds file size" },
};

} // namespace

// Every case runs under both starters, twenty tests in all, and the ordinary user's runs get the
// suffix ForAnOrdinaryUser.
INSTANTIATE_TEST_SUITE_P(Box, HostileEngineTest,
    testing::Combine(testing::ValuesIn(HostileCases), testing::Values(Starter::Self, Starter::OrdinaryUser)),
    [](const testing::TestParamInfo<std::tuple<HostileCase, Starter>>& info) {
        return std::string(std::get<0>(info.param).name)
            + (std::get<1>(info.param) == Starter::Self ? "" : "ForAnOrdinaryUser");
    });

namespace {

// A folder of its own for each test, removed afterwards.
class BoxFolder : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE((folder_ = MakeFolder("scratch")).empty()); }
    void TearDown() override { fs::remove_all(folder_); }
    std::string folder_;
};

// Every answer of a whole game of the engine against itself, each side's
// turn a new run in folder, judged as the referee judges it.
std::vector<int> PlayGame(const std::string& engineMode, const std::string& folder, const std::optional<BoxLimits>& box)
{
    // White is shown the board through a colour-swapped copy, so the engine always plays Black.
    // The verdict is judged on the real board and colour.
    int board[64];
    SetInitialPosition(board);
    MatchCourse course;
    std::vector<int> answers;
    for (bool over = false; !over;) {
        const int colour = SideToMove(course);
        int seen[64];
        std::copy(board, board + 64, seen);
        if (colour == White)
            SwapColours(seen);
        Spit(folder + "/tavlon.in", BoardRows(seen));
        const EngineRun run = RunEngine({ TEST_ENGINE, engineMode }, folder, box);
        // A run that fails to start or ends other than with status 0 gives an empty list, which
        // the caller's size check catches.
        if (!run.started || run.status != 0)
            return {};
        answers.push_back(ReadAnswer((folder + "/tavlon.out").c_str()));
        const Verdict verdict = JudgeAnswer(board, answers.back(), colour);
        // A fault ends the game at once; otherwise CountTurn decides when the course is over.
        over = IsFault(verdict) || CountTurn(course, TurnResult(verdict));
    }
    return answers;
}

} // namespace

TEST_F(BoxFolder, SoundEnginePlaysTheSameGameBoxedAndUnboxed)
{
    // Both games run in one folder, one after the other. More than 50 answers make sure a real
    // game was played before the two are compared.
    const std::vector<int> bare = PlayGame("legal", folder_, std::nullopt);
    const std::vector<int> boxed = PlayGame("legal", folder_, TestLimits());
    ASSERT_GT(bare.size(), 50u);
    EXPECT_EQ(boxed, bare);
}

TEST_F(BoxFolder, LauncherRunsTheEngineInTheBoxWhenAsked)
{
    LaunchOptions options;
    options.directory = folder_;
    options.box = TestLimits();
    options.boxProgram = TAVLON_BOX;
    std::string error;
    // ulimit -n reports the open-file limit the box set, 64 with these limits. cat /etc/shadow
    // must fail inside the box, so the status is non-zero.
    auto engine = EngineProcess::Start({ "/bin/sh", "-c", "ulimit -n > files; cat /etc/shadow" }, options, error);
    ASSERT_TRUE(engine) << error;
    ASSERT_TRUE(engine->Wait(PatienceMs));
    EXPECT_EQ(Slurp(folder_ + "/files"), "64\n");
    EXPECT_NE(engine->Status(), 0);
}

TEST_F(BoxFolder, UsageTellsTheProcessorTimeAndPeakMemoryOfTheEngine)
{
    const EngineRun run = RunEngine({ TEST_ENGINE, "allocate", "64" }, folder_, TestLimits());
    ASSERT_TRUE(run.started) << run.error;
    // 64 << 10 KiB is 64 MiB, and a 0.3-second spin must show at least 300000 microseconds.
    EXPECT_GE(run.usage.peakKiB, 64 << 10);
    const EngineRun spin = RunEngine({ TEST_ENGINE, "spin", "0.3" }, folder_, TestLimits());
    EXPECT_GE(spin.usage.cpuMicroseconds, 300000);
}

namespace {

// The box program run with the kernel refusing one system call, as a kernel
// or a system without that part of the box would.
struct RefusalCase {
    const char* name;
    const char* call;
    bool ordinaryUser;
    const char* said;
};

void PrintTo(const RefusalCase& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class BoxRefusalTest : public testing::TestWithParam<RefusalCase> {
protected:
    void SetUp() override { ASSERT_FALSE((folder_ = MakeFolder("refused")).empty()); }
    void TearDown() override { fs::remove_all(folder_); }
    std::string folder_;
};

} // namespace

TEST_P(BoxRefusalTest, SaysWhatIsMissingInOneLineAndNeverRunsTheEngine)
{
    const RefusalCase& refusal = GetParam();
    if (refusal.ordinaryUser && !OrdinaryUserUnavailable().empty())
        GTEST_SKIP() << OrdinaryUserUnavailable();
    Spit(folder_ + "/tavlon.in", PositionWithAMove());
    // The folder is handed to nobody so that a box started as nobody works in a folder it owns.
    chown(folder_.c_str(), Nobody, Nobody);
    const pid_t pid = fork();
    if (pid == 0) {
        const int log = open((folder_ + "/said").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(log, STDERR_FILENO);
        if (chdir(folder_.c_str()) != 0)
            _exit(2);
        if (refusal.ordinaryUser && (setresgid(Nobody, Nobody, Nobody) != 0 || setresuid(Nobody, Nobody, Nobody) != 0))
            _exit(2);
        // The filter makes the named call fail with ENOSYS, as on a kernel without it. Seccomp
        // filters stay across execl, so the box program meets that failure.
        scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), seccomp_syscall_resolve_name(refusal.call), 0);
        if (seccomp_load(filter) != 0)
            _exit(2);
        execl(TAVLON_BOX, "tavlon-box", "--", TEST_ENGINE, "legal", static_cast<char*>(nullptr));
        // Reached only if execl failed. Exit code 2 then fails the check for 125.
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // 125 is the box program's exit code when it cannot box the engine.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 125) << status;
    const std::string said = Slurp(folder_ + "/said");
    EXPECT_EQ(said.find("tavlon-box: cannot box the engine: "), 0u) << said;
    EXPECT_NE(said.find(refusal.said), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // No tavlon.out means the engine never ran to answer the position.
    EXPECT_FALSE(fs::exists(folder_ + "/tavlon.out"));
}

INSTANTIATE_TEST_SUITE_P(Kernel, BoxRefusalTest,
    testing::Values(RefusalCase { "WithoutLandlock", "landlock_create_ruleset", false, "no Landlock" },
        RefusalCase { "WithoutUserNamespaces", "unshare", true, "no user namespace" }),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

namespace {

struct LimitCase {
    const char* name;
    const char* word;
    bool good;
    // Checks the parsed value for good words, and is null for words that must be refused.
    std::function<bool(const BoxLimits&)> holds;
};

void PrintTo(const LimitCase& limit, std::ostream* out)
{
    *out << limit.word;
}

class BoxLimitTest : public testing::TestWithParam<LimitCase> { };

} // namespace

TEST_P(BoxLimitTest, ReadsTheWord)
{
    BoxLimits limits;
    std::string error;
    ASSERT_EQ(ParseBoxLimit(GetParam().word, limits, error), GetParam().good) << error;
    if (GetParam().good)
        EXPECT_TRUE(GetParam().holds(limits));
    else
        EXPECT_FALSE(error.empty());
}

// mem=2G gives 2ull << 30 = 2147483648 bytes, and fsize=64k gives 65536. 99999999999G is about
// 1.07e20 bytes, past the 64-bit range, so it is refused rather than wrapped.
INSTANTIATE_TEST_SUITE_P(Words, BoxLimitTest,
    testing::Values(LimitCase { "MemoryInGibibytes", "mem=2G", true, [](auto& l) { return l.memory == 2ull << 30; } },
        LimitCase { "MemoryInBytes", "mem=1000", true, [](auto& l) { return l.memory == 1000; } },
        LimitCase { "FileSizeInKibibytes", "fsize=64k", true, [](auto& l) { return l.fileSize == 64 << 10; } },
        LimitCase { "CpuInSeconds", "cpu=3", true, [](auto& l) { return l.cpuSeconds == 3; } },
        LimitCase { "InfLiftsCpu", "cpu=inf", true, [](auto& l) { return l.cpuSeconds == BoxLimits::Unlimited; } },
        LimitCase { "Processes", "procs=4", true, [](auto& l) { return l.processes == 4; } },
        LimitCase { "OpenFiles", "files=16", true, [](auto& l) { return l.openFiles == 16; } },
        LimitCase { "ReadableFolder", "read=/srv/books", true,
            [](auto& l) { return l.readable == std::vector<std::string> { "/srv/books" }; } },
        LimitCase { "CpuTakesNoUnit", "cpu=3G", false, nullptr },
        LimitCase { "ProcessesCannotBeInf", "procs=inf", false, nullptr },
        LimitCase { "ZeroProcessesIsRefused", "procs=0", false, nullptr },
        LimitCase { "UnknownUnit", "mem=5T", false, nullptr },
        LimitCase { "SizeBeyond64Bits", "mem=99999999999G", false, nullptr },
        LimitCase { "EmptyValue", "mem=", false, nullptr }, LimitCase { "UnknownKey", "net=on", false, nullptr },
        LimitCase { "NotAKeyValue", "mem", false, nullptr }),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// Unlimited memory, a custom CPU limit and a readable folder with a blank in its name must all
// survive BoxLimitWords followed by ParseBoxLimit into a default BoxLimits.
TEST(BoxLimits, WordsReadBackIntoTheSameLimits)
{
    BoxLimits limits;
    limits.memory = BoxLimits::Unlimited;
    limits.cpuSeconds = 7;
    limits.readable = { "/a", "/b c" };
    BoxLimits read;
    std::string error;
    for (const std::string& word : BoxLimitWords(limits))
        ASSERT_TRUE(ParseBoxLimit(word, read, error)) << error;
    EXPECT_EQ(read, limits);
}

namespace {

struct BrokenCase {
    const char* name;
    int status;
    EngineUsage usage;
    std::string broken;
};

void PrintTo(const BrokenCase& broken, std::ostream* out)
{
    *out << broken.name;
}

class BrokenLimitTest : public testing::TestWithParam<BrokenCase> { };

// Wait statuses as Linux encodes them. A death by signal keeps the signal number in the low bits,
// and a normal exit keeps its code shifted up by eight, so WIFSIGNALED and WEXITSTATUS read them
// back.
constexpr int Killed(int signal)
{
    return signal;
}

constexpr int Exited(int code)
{
    return code << 8;
}

} // namespace

TEST_P(BrokenLimitTest, NamesTheLimitTheEngineBroke)
{
    BoxLimits limits;
    // 1 << 30 bytes is 1048576 KiB, the figure the memory cases are measured against, and the CPU
    // limit is 2 seconds.
    limits.memory = 1 << 30;
    limits.cpuSeconds = 2;
    EXPECT_EQ(BrokenLimit(limits, GetParam().status, GetParam().usage), GetParam().broken);
}

// In each usage the first value is CPU time in microseconds and the second is peak memory in KiB.
// A SIGKILL after 3000000 us, past the 2-second limit, counts as CPU time, but one after 100000 us
// does not. Peaks of 900 << 10 = 921600 KiB and 600 << 10 KiB count as memory for an abort or a
// failed exit, a crash at 4000 KiB counts as nothing, and exit 0 never counts as a broken limit.
INSTANTIATE_TEST_SUITE_P(Endings, BrokenLimitTest,
    testing::Values(BrokenCase { "ProcessorTimeSignal", Killed(SIGXCPU), { 2000000, 1000 }, "exceeds CPU time" },
        BrokenCase { "KilledAfterIgnoringIt", Killed(SIGKILL), { 3000000, 1000 }, "exceeds CPU time" },
        BrokenCase { "KilledEarlyIsNoLimit", Killed(SIGKILL), { 100000, 1000 }, "" },
        BrokenCase { "FileSizeSignal", Killed(SIGXFSZ), { 0, 1000 }, "exceeds file size" },
        BrokenCase { "AbortedNearItsMemory", Killed(SIGABRT), { 0, 900 << 10 }, "exceeds memory" },
        BrokenCase { "FailedNearItsMemory", Exited(1), { 0, 600 << 10 }, "exceeds memory" },
        BrokenCase { "CrashedSmall", Killed(SIGSEGV), { 0, 4000 }, "" },
        BrokenCase { "EndedWellNearItsMemory", Exited(0), { 0, 1000 << 10 }, "" }),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });
