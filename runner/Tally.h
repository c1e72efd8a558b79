#pragma once

// The running totals of a run: each pairing's score and game pairs, each
// engine's score against the field.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Options.h"
#include "Record.h"
#include "Stats.h"

class Tally {
public:
    explicit Tally(const std::vector<std::string>& names);
    void Add(const GameRecord& record);
    int Games() const { return games_; }
    // From the first engine's side.
    Score PairingScore(int first, int second) const;
    Pentanomial PairingPairs(int first, int second) const;
    Score EngineScore(int engine) const;
    int EngineIndex(const std::string& name) const;

private:
    std::vector<std::string> names_;
    std::map<std::pair<int, int>, Score> pairings_;
    std::map<std::pair<int, int>, Pentanomial> pairs_;
    std::map<int, double> halfPairs_; // a pair's first game: points of its lower engine
    std::vector<Score> engines_;
    int games_ = 0;
};

// The ranking table for more than two engines, best first.
std::string RankingTable(const Tally& tally, const std::vector<std::string>& names);

// Which hypothesis the SPRT on the first two engines accepted: 1, 0, or -1 for
// neither yet, or no SPRT.
int SprtDecision(const Tally& tally, const std::optional<SprtHypotheses>& sprt);
// The standings as a run prints them every few games and at its end: for two
// engines the Elo line, the pentanomial line with game pairs and the SPRT line
// with an SPRT; for more, the ranking table.
std::string Standings(
    const Tally& tally, const std::vector<std::string>& names, bool repeat, const std::optional<SprtHypotheses>& sprt);
