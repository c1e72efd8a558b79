/*
 * Builds the evaluator's weights from rounds of self-play, labelling and a stage-by-stage
 * least-squares fit. Train first sets the evaluator to mobility-only weights. Each round then adds
 * the games that the current evaluator plays to every position so far. It labels each stage's
 * positions in turn, stage 0 upward: the solver labels stages below exactStages, and a fixed-depth
 * search labels the rest. It fits that stage into the evaluator before labelling the next stage,
 * so later stages' searches use the stages already fitted this round. One float weight vector
 * carries each fit's result on as the next stage's start.
 */
#include "Training.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

#include "engine/Search.h"

namespace {

int EmptiesOf(const Position& p)
{
    return 64 - Count(p.own | p.opponent);
}

// Rounds each weight to the nearest integer, with halves away from zero, and clamps it to ±32000
// to fit int16: 40000.4 becomes 32000 and -2.5 becomes -3.
std::vector<std::int16_t> Quantised(const std::vector<float>& weights)
{
    std::vector<std::int16_t> out;
    for (float w : weights)
        out.push_back(std::int16_t(std::clamp(std::lround(w), -32000L, 32000L)));
    return out;
}

// Every argument is a double, so callers pass counts as doubles and print them with %.0f; text
// over 255 characters is cut off.
std::string Format(const char* format, double a, double b = 0, double c = 0, double d = 0)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

StageData Collect(const std::vector<Position>& positions, int stage, const Evaluator& evaluator, bool mobility)
{
    StageData data;
    std::vector<int> features;
    for (const Position& p : positions) {
        if (StageOf(EmptiesOf(p)) != stage)
            continue;
        // Without mobility the two mobility indexes are erased and the constant stays last.
        evaluator.Features(p.own, p.opponent, features);
        // The last three are each side's mobility and the constant.
        if (!mobility)
            features.erase(features.end() - 3, features.end() - 1);
        // Taken from the last position, so FitStage reads the features in strides of this count
        // and relies on every position giving the same number; it stays 0 for a stage with no
        // positions.
        data.perPosition = int(features.size());
        data.features.insert(data.features.end(), features.begin(), features.end());
        data.labels.push_back(p.label);
        data.held.push_back(p.held);
    }
    return data;
}

} // namespace

Evaluator MobilityEvaluator()
{
    Evaluator evaluator;
    SetMobilityOnly(evaluator);
    return evaluator;
}

// The two mobility blocks follow the pattern weights, MobilityCap+1 entries each: the mover's
// mobility i scores i*ScoreUnit/2 and the opponent's scores the negative, so 4 moves is worth +2
// discs. Patterns and the constant stay 0, and every stage gets the same table.
void SetMobilityOnly(Evaluator& evaluator)
{
    const int patterns = evaluator.Patterns().PatternWeights();
    std::vector<std::int16_t> weights(evaluator.WeightsPerStage());
    for (int i = 0; i <= MobilityCap; ++i) {
        weights[patterns + i] = std::int16_t(i * ScoreUnit / 2);
        weights[patterns + MobilityCap + 1 + i] = std::int16_t(-i * ScoreUnit / 2);
    }
    for (int stage = 0; stage < StageCount; ++stage)
        evaluator.SetStage(stage, weights);
}

std::vector<Position> SelfPlay(const Evaluator& evaluator, const TrainingOptions& options, int first, int count)
{
    std::vector<Position> positions;
    Search search(evaluator, 16);
    for (int game = first; game < first + count; ++game) {
        // Seeded from the run seed and the game number, so a game's random choices do not depend
        // on which round or call plays it.
        std::mt19937_64 random(options.seed * 0x9E3779B97F4A7C15ull + std::uint64_t(game));
        const int openingMoves = 6 + int(random() % 8);
        // Games 19, 39, 59 and so on, one in twenty, give held-out positions.
        const bool held = game % 20 == 19;
        Bits own = 0x0000000810000000ull; // as the window starts: Black on d4 and e5
        Bits opponent = 0x0000001008000000ull;
        for (int ply = 0;; ++ply) {
            Bits moves = LegalMoves(own, opponent);
            // The side to move has no move: the game ends if neither side has one, otherwise the
            // sides swap as a pass and nothing is recorded.
            if (!moves) {
                if (!LegalMoves(opponent, own))
                    break;
                std::swap(own, opponent);
                continue;
            }
            // Recorded before its move with label 0; Train fills the label.
            positions.push_back({ own, opponent, 0, held, false });
            int cell;
            const bool randomMove
                = ply < openingMoves || std::uniform_real_distribution<>(0, 1)(random) < options.randomMoves;
            if (randomMove) {
                // Clearing the lowest set bit pick times leaves the chosen move lowest: for moves
                // on bits 3, 9 and 20 with pick 2, cell is 20.
                int pick = int(random() % Count(moves));
                while (pick-- > 0)
                    moves &= moves - 1;
                cell = std::countr_zero(moves);
            } else {
                SearchLimits limits;
                limits.maxDepth = options.playDepth;
                limits.exactEmpties = 10;
                cell = search.Best(own, opponent, limits).cell;
            }
            // Colours swap after the move: the XOR takes the flipped discs from the side losing
            // them, and the mover's discs plus flips plus the new disc become the opponent.
            const Bits flips = Flips(own, opponent, cell);
            const Bits after = own | flips | Cell(cell);
            own = opponent ^ flips;
            opponent = after;
        }
    }
    return positions;
}

// Counts each weight's uses over the trained positions only. Each epoch sums the residual label
// minus predicted into every weight a position uses, and measures held positions without training
// on them. The step is rate*4/k times that sum over count+8: with rate 1 and k 40, a weight seen
// twice with residuals summing 100 moves by 0.1*100/10 = 1. If the error rises above the best, the
// best weights come back and the rate halves. Both errors are divided by ScoreUnit squared into
// discs squared.
double FitStage(const StageData& data, int weightCount, int epochs, std::vector<float>& weights, double& trainError)
{
    const size_t n = data.labels.size();
    const int k = data.perPosition;
    std::vector<float> counts(weightCount, 0);
    for (size_t i = 0; i < n; ++i)
        if (!data.held[i])
            for (int j = 0; j < k; ++j)
                counts[data.features[i * k + j]] += 1;
    std::vector<double> gradient(weightCount);
    // Each weight moves by its mean residual, shrunk for rarely seen ones and
    // shared out among the weights a position sums.
    double rate = 1.0;
    double previous = INFINITY;
    std::vector<float> saved = weights;
    double heldError = 0;
    for (int epoch = 0; epoch < epochs; ++epoch) {
        std::fill(gradient.begin(), gradient.end(), 0.0);
        double squares = 0;
        double heldSquares = 0;
        size_t trained = 0;
        for (size_t i = 0; i < n; ++i) {
            const int* f = &data.features[i * k];
            double predicted = 0;
            for (int j = 0; j < k; ++j)
                predicted += weights[f[j]];
            const double residual = data.labels[i] - predicted;
            if (data.held[i]) {
                heldSquares += residual * residual;
                continue;
            }
            ++trained;
            squares += residual * residual;
            for (int j = 0; j < k; ++j)
                gradient[f[j]] += residual;
        }
        // The max keeps an empty training or held set from dividing by zero; its error is then 0.
        const double error = squares / std::max<size_t>(1, trained);
        heldError = heldSquares / std::max<size_t>(1, n - trained);
        trainError = error;
        if (error > previous) {
            weights = saved;
            rate /= 2;
        } else {
            saved = weights;
            previous = error;
        }
        const double step = rate * 4.0 / k;
        for (int w = 0; w < weightCount; ++w)
            if (counts[w] > 0)
                weights[w] += float(step * gradient[w] / (counts[w] + 8));
    }
    const double scale = double(ScoreUnit) * ScoreUnit;
    trainError /= scale;
    return heldError / scale;
}

// Passes WeightsPerStage even without mobility, so the erased mobility indexes are never touched
// and keep their starting value.
StageFit FitStageOf(const std::vector<Position>& positions, int stage, const TrainingOptions& options,
    Evaluator& evaluator, std::vector<float>& weights, bool mobility)
{
    const StageData data = Collect(positions, stage, evaluator, mobility);
    StageFit fit;
    fit.positions = data.labels.size();
    fit.held = std::size_t(std::count(data.held.begin(), data.held.end(), true));
    fit.heldError = FitStage(data, evaluator.WeightsPerStage(), options.epochs, weights, fit.trainError);
    evaluator.SetStage(stage, Quantised(weights));
    return fit;
}

std::vector<Position> Train(const TrainingOptions& options, Evaluator& evaluator)
{
    using Seconds = std::chrono::duration<double>;
    const auto begin = std::chrono::steady_clock::now();
    auto elapsed = [&] { return Seconds(std::chrono::steady_clock::now() - begin).count(); };
    std::vector<Position> positions;
    SetMobilityOnly(evaluator);
    // Integer division: 4000 games over 3 rounds play 1333 per round, 3999 in all.
    const int perRound = options.games / options.rounds;
    for (int round = 0; round < options.rounds; ++round) {
        // Game numbers go on from the previous round's, so every round plays new games.
        const std::vector<Position> games = SelfPlay(evaluator, options, round * perRound, perRound);
        positions.insert(positions.end(), games.begin(), games.end());
        options.log(Format(
            "round %.0f: %.0f positions from self-play, %.0f s", round + 1, double(positions.size()), elapsed()));
        Search search(evaluator, 20);
        std::vector<float> weights(evaluator.WeightsPerStage(), 0.0f);
        for (int stage = 0; stage < StageCount; ++stage) {
            // Cleared at each stage start, after the previous stage's fit changed the evaluator's
            // weights.
            search.Clear();
            for (Position& p : positions) {
                if (StageOf(EmptiesOf(p)) != stage)
                    continue;
                // Search labels are redone every round with the current evaluator; solver labels,
                // in discs times ScoreUnit, are computed once and kept through the solved flag.
                if (stage >= options.exactStages)
                    p.label = float(search.Value(p.own, p.opponent, options.labelDepth));
                else if (!p.solved)
                    p.label = float(search.Solve(p.own, p.opponent) * ScoreUnit);
                p.solved = stage < options.exactStages;
            }
            const StageFit fit = FitStageOf(positions, stage, options, evaluator, weights);
            options.log(Format("  stage %.0f: %.0f positions, error (discs^2) fit %.2f held-out %.2f", stage,
                            double(fit.positions), fit.trainError, fit.heldError)
                + Format(", %.0f s", elapsed()));
        }
    }
    return positions;
}
