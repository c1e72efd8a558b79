/*
 * Compares shape sets on the same labelled positions. MeasureShapes labels them once through Train
 * with the standard evaluator, prints a header, then measures each variant from MeasuredVariants.
 * MeasureVariant fits the variant's evaluator stage by stage through FitStageOf, passing one
 * weight buffer to every stage. It merges the stages' held-out errors by their counts and then
 * times evaluation with PositionsPerSecond.
 */
#include "Measure.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

// Takes the positions by value because it sorts them.
double PositionsPerSecond(const Evaluator& evaluator, std::vector<Position> positions)
{
    using Seconds = std::chrono::duration<double>;
    // In a search the stage hardly changes from one position to the next, so
    // the positions go by stage, as they would reach the evaluation's tables.
    std::stable_sort(positions.begin(), positions.end(),
        [](const Position& a, const Position& b) { return Count(a.own | a.opponent) < Count(b.own | b.opponent); });
    // The best of many short rounds over two seconds: other work on a shared
    // machine slows only some of them down.
    const std::size_t round = std::min<std::size_t>(positions.size(), 20000);
    // best keeps the fastest round's rate, in positions per second.
    double best = 0;
    long sum = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (std::size_t first = 0; Seconds(std::chrono::steady_clock::now() - begin).count() < 2.0;
         first = (first + round) % (positions.size() - round + 1)) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = first; i < first + round; ++i)
            sum += evaluator.Evaluate(positions[i].own, positions[i].opponent);
        best = std::max(best, double(round) / Seconds(std::chrono::steady_clock::now() - start).count());
    }
    // Storing the sum through a volatile uses the Evaluate results, so the timed calls cannot be
    // dropped as having no effect.
    volatile long keep = sum;
    (void)keep;
    return best;
}

void Print(std::FILE* out, const VariantResult& result)
{
    // One line per variant: name, weights per stage, held-out error of each stage, error over all
    // stages, and millions of positions per second.
    std::fprintf(out, "%-44s %7d", result.name.c_str(), result.weightsPerStage);
    for (const StageFit& fit : result.stages)
        std::fprintf(out, " %5.1f", fit.heldError);
    std::fprintf(out, "  %6.2f %6.2f\n", result.heldError, result.positionsPerSecond / 1e6);
    std::fflush(out);
}

} // namespace

VariantResult MeasureVariant(
    const ShapeVariant& variant, const std::vector<Position>& positions, const TrainingOptions& options)
{
    Evaluator evaluator(std::make_shared<const PatternSet>(variant.shapes));
    VariantResult result { variant.name, evaluator.WeightsPerStage(), {}, 0, 0 };
    // One buffer of WeightsPerStage entries, passed to the fit of every stage in turn.
    std::vector<float> weights(evaluator.WeightsPerStage(), 0.0f);
    double squares = 0;
    std::size_t held = 0;
    for (int stage = 0; stage < StageCount; ++stage) {
        const StageFit fit = FitStageOf(positions, stage, options, evaluator, weights, variant.mobility);
        result.stages.push_back(fit);
        squares += fit.heldError * double(fit.held);
        held += fit.held;
    }
    // Each stage's error weighs as much as its number of held-out positions, and the max with 1
    // keeps the division defined when nothing was held out.
    result.heldError = squares / double(std::max<std::size_t>(1, held));
    result.positionsPerSecond = PositionsPerSecond(evaluator, positions);
    return result;
}

void MeasureShapes(const TrainingOptions& options, std::FILE* out)
{
    Evaluator standard;
    const std::vector<Position> positions = Train(options, standard);
    // The %*s pad of 6 * StageCount - 39 spaces stretches the header to the width of the per-stage
    // columns, each " %5.1f", six characters wide.
    std::fprintf(out, "%-44s %7s  held-out error by stage 0..%d (discs^2)%*s  %6s %6s\n", "shapes", "weights",
        StageCount - 1, 6 * StageCount - 39, "", "all", "Mpos/s");
    for (const ShapeVariant& variant : MeasuredVariants())
        Print(out, MeasureVariant(variant, positions, options));
}
