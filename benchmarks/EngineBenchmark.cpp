// How fast the sample engine searches: nodes per second of the midgame
// search, and the time to solve endgames from 20 empties exactly. The
// endgames and their values are in data/endgames20.txt (made by
// tavlon-endgames 20 20 1); a wrong value fails the benchmark.

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/RandomPlay.h"
#include "engine/Search.h"

namespace {

// One position and its exact value from the endgames file; the midgame positions reuse it and
// leave value at 0.
struct Endgame {
    Bits own = 0;
    Bits opponent = 0;
    int value = 0;
};

// Each record is a cell string followed by an integer. A '1' goes to own, a '0' to opponent and
// any other character leaves the cell empty. Cells past the string's end stay empty. Reading stops
// at the first record that fails to parse, so a missing file gives an empty list, which Endgame20
// reports.
std::vector<Endgame> LoadEndgames()
{
    std::vector<Endgame> endgames;
    std::ifstream file(ENDGAMES_FILE);
    std::string cells;
    int value = 0;
    while (file >> cells >> value) {
        Endgame e;
        for (int cell = 0; cell < 64 && cell < int(cells.size()); ++cell) {
            e.own |= Bits(cells[cell] == '1') << cell;
            e.opponent |= Bits(cells[cell] == '0') << cell;
        }
        e.value = value;
        endgames.push_back(e);
    }
    return endgames;
}

const std::vector<Endgame>& Endgames()
{
    // Loaded once and shared by all twenty Endgame20 instances.
    static const std::vector<Endgame> endgames = LoadEndgames();
    return endgames;
}

const Evaluator& Trained()
{
    // Built once; a failed load throws out of the first call.
    static const Evaluator evaluator = [] {
        Evaluator e;
        std::string error;
        if (!e.LoadBuiltIn(error))
            throw std::runtime_error(error);
        return e;
    }();
    return evaluator;
}

// Midgame positions: random openings of 16 to 26 moves, seeded.
std::vector<Endgame> Midgames()
{
    std::vector<Endgame> positions;
    std::mt19937 random(12);
    // Seed 12 gives the same eight positions on every run. The argument falls from 44 to 36 as
    // positions fill, e.g. at size 3 it is 44 - 30 / 8 = 41. A false result is dropped and retried
    // with the generator advanced.
    while (positions.size() < 8) {
        Endgame p;
        if (PlayRandomly(random, 44 - int(positions.size()) * 10 / 8, p.own, p.opponent))
            positions.push_back(p);
    }
    return positions;
}

void MidgameSearch(benchmark::State& state)
{
    const std::vector<Endgame> positions = Midgames();
    Search search(Trained());
    std::uint64_t nodes = 0;
    for (auto _ : state) {
        for (const Endgame& p : positions) {
            search.Clear();
            // Taking the difference of Nodes() counts only this search's nodes.
            const std::uint64_t before = search.Nodes();
            // range(0) is the depth, 8 from Arg(8); DoNotOptimize keeps the unused result from
            // being dropped.
            benchmark::DoNotOptimize(search.Value(p.own, p.opponent, int(state.range(0))));
            nodes += search.Nodes() - before;
        }
    }
    // kIsRate divides the node total by the elapsed time, giving nodes per second.
    state.counters["nodes/s"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(MidgameSearch)->Arg(8)->Unit(benchmark::kMillisecond);

void Endgame20(benchmark::State& state)
{
    const std::vector<Endgame>& endgames = Endgames();
    // DenseRange(0, 19) indexes the list directly, so exactly twenty records are needed.
    if (endgames.size() != 20) {
        state.SkipWithError("data/endgames20.txt does not hold 20 endgames");
        return;
    }
    const Endgame& e = endgames[state.range(0)];
    // The empties are 64 minus the occupied cells, e.g. 44 discs leave 20.
    if (64 - Count(e.own | e.opponent) != 20) {
        state.SkipWithError("not 20 empties");
        return;
    }
    Search search(Trained());
    std::uint64_t nodes = 0;
    for (auto _ : state) {
        // Clear runs outside the timed region so that only Solve is measured.
        state.PauseTiming();
        search.Clear();
        state.ResumeTiming();
        const std::uint64_t before = search.Nodes();
        const int value = search.Solve(e.own, e.opponent);
        nodes += search.Nodes() - before;
        // A value that differs from the file stops this instance, with both numbers in the
        // message.
        if (value != e.value) {
            state.SkipWithError(("solved as " + std::to_string(value) + ", the file says "
                + std::to_string(e.value)).c_str());
            return;
        }
    }
    state.counters["nodes/s"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
}
// Twenty instances, one per endgame, each solved exactly once.
BENCHMARK(Endgame20)->DenseRange(0, 19)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
