/*
 * Folds finished game records into running totals and formats them as standings. Add maps both
 * player names to engine indexes, credits each engine's own score, and credits the pairing keyed
 * lower index first, from the lower engine's side. It also joins the two games that share a pair
 * number into one pentanomial bucket, holding the first game in halfPairs_ until its partner
 * arrives. Queries return empty values for pairings never seen. Standings chooses the two-engine
 * lines, all read from pairing {0, 1}, or the ranking table for any other engine count.
 */
#include "Tally.h"

#include <algorithm>
#include <cstdio>

#include "rules/Board.h"

namespace {

// Points 1 is a win, 0 a loss and anything else a draw. The exact comparisons hold because the
// callers pass only 0, 0.5 or 1, or 1 minus one of them, and all of these are exact in binary.
void Count(Score& score, double points)
{
    if (points == 1)
        ++score.wins;
    else if (points == 0)
        ++score.losses;
    else
        ++score.draws;
}

} // namespace

Tally::Tally(const std::vector<std::string>& names)
    : names_(names)
    , engines_(names.size())
{ }

int Tally::EngineIndex(const std::string& name) const
{
    const auto found = std::find(names_.begin(), names_.end(), name);
    // Returns -1 for a name that is not among the run's engines, which makes Add drop the record.
    return found == names_.end() ? -1 : int(found - names_.begin());
}

void Tally::Add(const GameRecord& record)
{
    const int black = EngineIndex(record.black);
    const int white = EngineIndex(record.white);
    // A record naming an engine outside this run changes no total, not even Games().
    if (black < 0 || white < 0)
        return;
    ++games_;
    // Any winner value other than a black or white win scores as a draw, 0.5 each.
    const double blackPoints = record.winner == BlackWins ? 1 : record.winner == WhiteWins ? 0 : 0.5;
    Count(engines_[black], blackPoints);
    Count(engines_[white], 1 - blackPoints);
    // Both colour orders of the same two engines land in one entry. For example, with black 2,
    // white 0 and Black winning, the key is {0, 2} and firstPoints is 0, so engine 0 gets a loss
    // there.
    const int first = std::min(black, white);
    const int second = std::max(black, white);
    const double firstPoints = first == black ? blackPoints : 1 - blackPoints;
    Count(pairings_[{ first, second }], firstPoints);
    // A negative pair number marks a game outside any pair, so it adds nothing to the pentanomial.
    if (record.pair < 0)
        return;
    const auto half = halfPairs_.find(record.pair);
    if (half == halfPairs_.end()) {
        halfPairs_[record.pair] = firstPoints;
        return;
    }
    // The pair's total for the lower engine runs from 0 to 2 in halves, and doubling gives the
    // bucket 0..4. For example, a win plus a draw is 1.5, which lands in bucket 3. Erasing the
    // pair lets a later record with the same number start a new half.
    ++pairs_[{ first, second }][int((half->second + firstPoints) * 2)];
    halfPairs_.erase(half);
}

// Keys are stored lower index first, so asking with the indexes reversed finds nothing and returns
// an empty Score.
Score Tally::PairingScore(int first, int second) const
{
    const auto found = pairings_.find({ first, second });
    return found == pairings_.end() ? Score {} : found->second;
}

Pentanomial Tally::PairingPairs(int first, int second) const
{
    const auto found = pairs_.find({ first, second });
    return found == pairs_.end() ? Pentanomial {} : found->second;
}

Score Tally::EngineScore(int engine) const
{
    // No bounds check: engine must be a valid index below the engine count.
    return engines_[size_t(engine)];
}

std::string RankingTable(const Tally& tally, const std::vector<std::string>& names)
{
    std::vector<int> order(names.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // The stable sort keeps input order among engines whose Elo figures compare equal.
    std::stable_sort(order.begin(), order.end(),
        [&](int a, int b) { return EloDifference(tally.EngineScore(a)) > EloDifference(tally.EngineScore(b)); });
    // The width is at least 4 so that the "Name" header fits in the column.
    size_t width = 4;
    for (const std::string& name : names)
        width = std::max(width, name.size());
    // snprintf truncates any line longer than 512 bytes instead of writing past the buffer.
    char line[512];
    std::snprintf(line, sizeof line, "Rank %-*s %9s %8s %7s %8s %8s\n", int(width), "Name", "Elo", "+/-", "Games",
        "Score", "Draw");
    std::string table = line;
    int rank = 0;
    for (const int engine : order) {
        const Score score = tally.EngineScore(engine);
        std::snprintf(line, sizeof line, "%4d %-*s %9.2f %8.2f %7d %7.2f%% %7.2f%%\n", ++rank, int(width),
            names[size_t(engine)].c_str(), Printable(EloDifference(score)), Printable(EloMargin(score)), score.Games(),
            100 * score.Fraction(), 100 * DrawRatio(score));
        table += line;
    }
    return table;
}

namespace {

double SprtRatio(const Tally& tally, const SprtHypotheses& sprt)
{
    // The SPRT looks only at the pairing of engines 0 and 1, from engine 0's side.
    return SprtLlr(tally.PairingScore(0, 1), sprt.elo0, sprt.elo1);
}

std::string SprtLine(const Tally& tally, const SprtHypotheses& sprt)
{
    const SprtBounds bounds = SprtLimits(sprt.alpha, sprt.beta);
    const double llr = SprtRatio(tally, sprt);
    char text[160];
    // The percentage shows how far the LLR has come toward the bound on its own side. For example,
    // an llr of 1.47 against an upper bound of 2.94 prints 50.0%.
    std::snprintf(text, sizeof text, "SPRT: llr %.3f (%.1f%%), lbound %.3f, ubound %.3f", llr,
        100 * (llr >= 0 ? llr / bounds.upper : llr / bounds.lower), bounds.lower, bounds.upper);
    const int decision = SprtDecision(tally, sprt);
    return std::string(text) + (decision == 1 ? " - H1 was accepted" : decision == 0 ? " - H0 was accepted" : "");
}

} // namespace

int SprtDecision(const Tally& tally, const std::optional<SprtHypotheses>& sprt)
{
    if (!sprt)
        return -1;
    const SprtBounds bounds = SprtLimits(sprt->alpha, sprt->beta);
    const double llr = SprtRatio(tally, *sprt);
    // The upper bound is checked first, and reaching or passing a bound decides.
    return llr >= bounds.upper ? 1 : llr <= bounds.lower ? 0 : -1;
}

std::string Standings(
    const Tally& tally, const std::vector<std::string>& names, bool repeat, const std::optional<SprtHypotheses>& sprt)
{
    // Any engine count other than two, including one, prints the ranking table.
    if (names.size() != 2)
        return RankingTable(tally, names);
    std::string text = EloLine(tally.PairingScore(0, 1)) + "\n";
    if (repeat)
        text += PentanomialLine(tally.PairingPairs(0, 1)) + "\n";
    if (sprt)
        text += SprtLine(tally, *sprt) + "\n";
    return text;
}
