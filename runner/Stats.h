#pragma once

// Who is stronger and by how much: the usual figures of engine matches.
// Every figure is finite: no games, all wins or all draws give defined values.

#include <array>
#include <string>

struct Score {
    int wins = 0, losses = 0, draws = 0;
    int Games() const { return wins + losses + draws; }
    // Points per game, 0.5 with no games.
    double Fraction() const;
};

// The Elo difference that gives the expected score fraction; a fraction of 0
// or 1 is taken as half a game short of it, out of one game more.
double EloFromFraction(double fraction, int games);
double EloDifference(const Score& score);
// Half the width of the 95 % interval of the Elo difference, from the
// per-game variance of the score.
double EloMargin(const Score& score);
// The likelihood of superiority, from wins and losses: 0.5 with neither.
double LikelihoodOfSuperiority(const Score& score);
double DrawRatio(const Score& score);

// Game pairs by their score for the first engine: 0, 0.5, 1, 1.5, 2 points.
using Pentanomial = std::array<int, 5>;

struct SprtBounds {
    double lower, upper;
};
SprtBounds SprtLimits(double alpha, double beta);
// The log-likelihood ratio of elo1 against elo0 (generalised SPRT on the
// trinomial score); 0 with no games.
double SprtLlr(const Score& score, double elo0, double elo1);

// The value, with what prints as zero at two decimals made a plain zero.
double Printable(double value);

// "Score of A vs B: W - L - D  [0.500] N"
std::string ScoreLine(const std::string& first, const std::string& second, const Score& score);
// "Elo difference: X +/- Y, LOS: Z %, DrawRatio: D %"
std::string EloLine(const Score& score);
// "Ptnml(0-2): [LL, LD, WL+DD, WD, WW]"
std::string PentanomialLine(const Pentanomial& pairs);
