#include "Measure.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

double PositionsPerSecond(const Evaluator& evaluator, const std::vector<Position>& positions)
{
    using Seconds = std::chrono::duration<double>;
    // The best of a few rounds: other work on a shared machine only slows
    // some of them down.
    double best = 0;
    long sum = 0;
    for (int round = 0; round < 5; ++round) {
        const auto begin = std::chrono::steady_clock::now();
        for (const Position& p : positions)
            sum += evaluator.Evaluate(p.own, p.opponent);
        best = std::max(best, double(positions.size()) / Seconds(std::chrono::steady_clock::now() - begin).count());
    }
    volatile long keep = sum;
    (void)keep;
    return best;
}

void Print(std::FILE* out, const VariantResult& result)
{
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
    std::vector<float> weights(evaluator.WeightsPerStage(), 0.0f);
    double squares = 0;
    std::size_t held = 0;
    for (int stage = 0; stage < StageCount; ++stage) {
        const StageFit fit = FitStageOf(positions, stage, options, evaluator, weights, variant.mobility);
        result.stages.push_back(fit);
        squares += fit.heldError * double(fit.held);
        held += fit.held;
    }
    result.heldError = squares / double(std::max<std::size_t>(1, held));
    result.positionsPerSecond = PositionsPerSecond(evaluator, positions);
    return result;
}

void MeasureShapes(const TrainingOptions& options, std::FILE* out)
{
    Evaluator standard;
    const std::vector<Position> positions = Train(options, standard);
    std::fprintf(out, "%-44s %7s  held-out error by stage 0..%d (discs^2)%*s  %6s %6s\n", "shapes", "weights",
        StageCount - 1, 6 * StageCount - 39, "", "all", "Mpos/s");
    for (const ShapeVariant& variant : MeasuredVariants())
        Print(out, MeasureVariant(variant, positions, options));
}
