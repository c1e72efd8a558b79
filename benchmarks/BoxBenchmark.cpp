// What the box costs a move: an instant engine started and waited for bare,
// and the same engine in the box, which is set up anew for every move.
// Goal: the boxed move takes at most twice the bare one.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "exchange/Exchange.h"
#include "launcher/Launcher.h"
#include "launcher/Sandbox.h"
#include "rules/Board.h"

namespace {

// A folder with the opening position, for the engine to answer in.
class GameFolder {
public:
    GameFolder()
    {
        char pattern[] = "/tmp/tavlon-box-benchmark-XXXXXX";
        folder_ = mkdtemp(pattern) ? pattern : "";
        int board[64];
        SetInitialPosition(board);
        std::ofstream(folder_ + "/" + PositionFile, std::ios::binary) << BoardRows(board);
    }
    ~GameFolder() { std::filesystem::remove_all(folder_); }
    const std::string& Path() const { return folder_; }

private:
    std::string folder_;
};

void Move(benchmark::State& state, const std::optional<BoxLimits>& box)
{
    GameFolder game;
    LaunchOptions options;
    options.directory = game.Path();
    options.box = box;
    options.boxProgram = TAVLON_BOX;
    for (auto _ : state) {
        std::string error;
        auto engine = EngineProcess::Start({ INSTANT_ENGINE, "legal" }, options, error);
        if (!engine || !engine->Wait(-1) || engine->Status() != 0) {
            state.SkipWithError(error.empty() ? "the engine failed" : error.c_str());
            break;
        }
    }
}

void BareMove(benchmark::State& state)
{
    Move(state, std::nullopt);
}

void BoxedMove(benchmark::State& state)
{
    Move(state, BoxLimits {});
}

} // namespace

BENCHMARK(BareMove)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BoxedMove)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_MAIN();
