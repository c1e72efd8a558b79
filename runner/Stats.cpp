/*
 * Derives match statistics from a Score of wins, losses and draws: the score fraction, the Elo
 * difference with a 95% margin, the likelihood of superiority, the draw ratio, and an SPRT
 * log-likelihood ratio with its bounds. Elo and score are linked by a logistic curve. Expected
 * maps Elo to a score, and EloFromFraction maps a score back to Elo. The Line functions format
 * these values as printable text.
 */
#include "Stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double Z95 = 1.959963984540054;

// The variance of one game's score (1, 0 or 0.5) about the mean, and 0 with no games. For example,
// 1 win and 1 loss give (0.25+0.25)/2 = 0.25.
double PerGameVariance(const Score& score)
{
    const int games = score.Games();
    if (games == 0)
        return 0;
    const double mean = score.Fraction();
    const double sum
        = score.wins * (1 - mean) * (1 - mean) + score.losses * mean * mean + score.draws * (0.5 - mean) * (0.5 - mean);
    return sum / games;
}

std::string Format(const char* format, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    // snprintf cuts the text to 255 characters.
    return text;
}

double Expected(double elo)
{
    // 0 Elo gives 0.5, and 400 Elo gives 10/11, about 0.909.
    return 1 / (1 + std::pow(10.0, -elo / 400));
}

} // namespace

double Printable(double value)
{
    // Keeps a tiny negative from printing as -0.00.
    return std::fabs(value) < 0.005 ? 0.0 : value;
}

double Score::Fraction() const
{
    return Games() == 0 ? 0.5 : (wins + 0.5 * draws) / Games();
}

double EloFromFraction(double fraction, int games)
{
    // The clamp keeps the logarithm finite. For example, 9 straight wins give an edge of 0.05, so
    // the fraction becomes 0.95 and the Elo about 511.5.
    const double edge = 0.5 / (std::max(games, 0) + 1);
    const double clamped = std::clamp(fraction, edge, 1 - edge);
    return -400 * std::log10(1 / clamped - 1);
}

double EloDifference(const Score& score)
{
    return EloFromFraction(score.Fraction(), score.Games());
}

double EloMargin(const Score& score)
{
    const int games = score.Games();
    if (games == 0)
        return 0;
    // The margin is worked out in score units, then converted to Elo at both ends and halved,
    // because the curve is not symmetric in Elo.
    const double spread = Z95 * std::sqrt(PerGameVariance(score) / games);
    const double mean = score.Fraction();
    return (EloFromFraction(mean + spread, games) - EloFromFraction(mean - spread, games)) / 2;
}

double LikelihoodOfSuperiority(const Score& score)
{
    const int decided = score.wins + score.losses;
    if (decided == 0)
        return 0.5;
    // Draws are ignored. For example, 10 wins and 4 losses give 0.5 + 0.5*erf(6/sqrt(28)), about
    // 0.945.
    return 0.5 + 0.5 * std::erf((score.wins - score.losses) / std::sqrt(2.0 * decided));
}

double DrawRatio(const Score& score)
{
    return score.Games() == 0 ? 0 : double(score.draws) / score.Games();
}

SprtBounds SprtLimits(double alpha, double beta)
{
    // With alpha = beta = 0.05 the bounds are about -2.944 and +2.944.
    return { std::log(beta / (1 - alpha)), std::log((1 - beta) / alpha) };
}

double SprtLlr(const Score& score, double elo0, double elo1)
{
    if (score.Games() == 0)
        return 0;
    // A score without spread (all wins, all draws) has half a game of each
    // outcome added, so that it still leans one way and ends the test.
    const double extra = PerGameVariance(score) > 0 ? 0 : 0.5;
    const double wins = score.wins + extra, losses = score.losses + extra, draws = score.draws + extra;
    const double games = wins + losses + draws;
    const double mean = (wins + 0.5 * draws) / games;
    const double variance
        = (wins * (1 - mean) * (1 - mean) + losses * mean * mean + draws * (0.5 - mean) * (0.5 - mean)) / games;
    const double mu0 = Expected(elo0);
    const double mu1 = Expected(elo1);
    // The ratio is positive when the mean score lies above the midpoint of mu0 and mu1, and it
    // grows with the number of games.
    return games * (mu1 - mu0) * (2 * mean - mu0 - mu1) / (2 * variance);
}

std::string ScoreLine(const std::string& first, const std::string& second, const Score& score)
{
    // Wins, losses, draws, then the fraction and the game count.
    return "Score of " + first + " vs " + second + ": "
        + Format("%d - %d - %d  [%.3f] %d", score.wins, score.losses, score.draws, score.Fraction(), score.Games());
}

std::string EloLine(const Score& score)
{
    return Format("Elo difference: %.2f +/- %.2f, LOS: %.2f %%, DrawRatio: %.2f %%", Printable(EloDifference(score)),
        Printable(EloMargin(score)), 100 * LikelihoodOfSuperiority(score), 100 * DrawRatio(score));
}

std::string PentanomialLine(const Pentanomial& pairs)
{
    return Format("Ptnml(0-2): [%d, %d, %d, %d, %d]", pairs[0], pairs[1], pairs[2], pairs[3], pairs[4]);
}
