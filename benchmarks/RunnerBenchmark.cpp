// Speed of tavlon-match; run by hand: build/benchmarks/runner_benchmark [GAMES]
//
// Plays matches between two instant engines (the test engine answering the
// first legal square) and prints:
//   - the bare cost of starting the engine with posix_spawn and waiting for it,
//     and the same through the engine launcher,
//   - the runner's wall time per move at -concurrency 1, and the ratio of the
//     two (goal: at most 1.2),
//   - the same with both engines boxed (sandbox=on) and its ratio to bare
//     (goal: at most 2),
//   - games per second at -concurrency 1 and 2, and their ratio (goal: at
//     least 1.8 on two cores).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "launcher/Launcher.h"
#include "runner/Worker.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int Spawn(
    std::vector<std::string> words, const std::string& folder, const char* output, const char* errors = "/dev/null")
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errors, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, words.front().c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed != 0 || waitpid(pid, &status, 0) < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The mean time to start the engine on a position and wait for it.
double BareSpawn(const fs::path& folder, int runs)
{
    std::ofstream(folder / "tavlon.in", std::ios::binary)
        << "........\r\n........\r\n........\r\n...10...\r\n...01...\r\n........\r\n........\r\n........\r\n";
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < runs; ++i)
        Spawn({ TEST_ENGINE, "legal" }, folder.string(), "/dev/null");
    return Seconds(start) / runs;
}

// The same through the engine launcher, with everything it adds (the keeper
// that stops what the engine leaves behind).
double LauncherSpawn(const fs::path& folder, int runs)
{
    LaunchOptions options;
    options.directory = folder.string();
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    options.outputFd = null;
    options.errorFd = null;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        std::string error;
        if (auto engine = EngineProcess::Start({ TEST_ENGINE, "legal" }, options, error))
            engine->Wait(-1);
    }
    close(null);
    return Seconds(start) / runs;
}

int CountMoves(const fs::path& results)
{
    std::ifstream in(results);
    std::string line;
    int moves = 0;
    while (std::getline(in, line))
        for (size_t at = 0; (at = line.find("\"side\":", at)) != std::string::npos; ++at)
            ++moves;
    return moves;
}

struct MatchFigures {
    double seconds;
    int moves;
};

// boxed: both engines with sandbox=on, the box set up anew for every move.
MatchFigures Match(const fs::path& folder, int games, int concurrency, bool boxed = false)
{
    fs::remove(folder / "results.json");
    const std::string engine = std::string("cmd=") + TEST_ENGINE + " legal";
    const Clock::time_point start = Clock::now();
    const int status = Spawn({ TAVLON_MATCH, "-engine", engine, "name=a", "-engine", engine, "name=b", "-each",
                                 boxed ? "sandbox=on" : "sandbox=off", "-games", std::to_string(games), "-concurrency",
                                 std::to_string(concurrency), "-openings", "random", "plies=6", "-srand", "1",
                                 "-results", "results.json", "-logs", "logs" },
        folder.string(), "/dev/null", "errors.txt");
    const double seconds = Seconds(start);
    if (status != 0) {
        std::ifstream said(folder / "errors.txt");
        std::fprintf(stderr, "tavlon-match ended with %d:\n%s\n", status,
            std::string(std::istreambuf_iterator<char>(said), {}).c_str());
    }
    return { seconds, CountMoves(folder / "results.json") };
}

} // namespace

int main(int argc, char** argv)
{
    const int games = argc > 1 ? std::atoi(argv[1]) : 40;
    // The bare runs work where the runner's games work, on the same file system.
    const fs::path folder = WorkFolderBase() / ("tavlon-runner-benchmark-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const int moves = Match(folder, 2, 1).moves; // warm the caches
    const double bare = BareSpawn(folder, std::max(200, moves * 4));
    const double launcher = LauncherSpawn(folder, std::max(200, moves * 4));
    const MatchFigures one = Match(folder, games, 1);
    const MatchFigures two = Match(folder, games, 2);
    const MatchFigures boxed = Match(folder, games, 1, true);
    const double boxedPerMove = boxed.seconds / boxed.moves;
    const double perMove = one.seconds / one.moves;
    std::printf("bare posix_spawn + wait of the engine: %.3f ms\n", 1000 * bare);
    std::printf("the engine launcher's start + wait of it: %.3f ms (%.2f of bare)\n", 1000 * launcher, launcher / bare);
    std::printf("runner, time per move (-concurrency 1): %.3f ms over %d moves\n", 1000 * perMove, one.moves);
    std::printf("runner / bare: %.2f (goal: at most 1.20)\n", perMove / bare);
    std::printf("runner with sandbox=on, time per move (-concurrency 1): %.3f ms over %d moves\n", 1000 * boxedPerMove,
        boxed.moves);
    std::printf("boxed / bare: %.2f (goal: at most 2.00)\n", boxedPerMove / bare);
    std::printf("games per second, -concurrency 1: %.2f\n", games / one.seconds);
    std::printf("games per second, -concurrency 2: %.2f\n", games / two.seconds);
    std::printf("speed-up with 2: %.2f (goal: at least 1.80 on 2 cores)\n", one.seconds / two.seconds);
    fs::remove_all(folder);
    return 0;
}
