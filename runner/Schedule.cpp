/*
 * Builds a run's schedule so that the same options and seed always give the same games, numbers
 * and identity. MakeSchedule first calls LoadList, which reads the openings file and may shuffle
 * it with the seed. It then walks rounds, then the pairings from Pairings, then games, giving each
 * game its colours, an optional pair id and an opening slot, which OpeningFor turns into an
 * opening. Identity last hashes the seed, the engine names and every game into sixteen hex digits.
 */
#include "Schedule.h"

#include <cstdio>
#include <numeric>
#include <random>

namespace {

// Folds each byte in with XOR and then a multiply, wrapping modulo 2^64, so equal text gives an
// equal hash on any build.
std::uint64_t Fnv(const std::string& text)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (const unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// A shuffle of its own: the library's distributions may differ between
// builds, and the order must not.
void Shuffle(std::vector<Opening>& openings, std::uint64_t seed)
{
    // Walks down from the end and swaps position i-1 with an index below i. mt19937_64 gives a
    // fixed sequence for a given seed, so the same seed always yields the same order.
    std::mt19937_64 random(seed);
    for (size_t i = openings.size(); i > 1; --i)
        std::swap(openings[i - 1], openings[random() % i]);
}

// Only a File source loads anything. Other sources leave the list empty and still succeed, since
// OpeningFor never reads it for them.
bool LoadList(const RunOptions& options, std::uint64_t seed, std::vector<Opening>& list, std::string& error)
{
    const OpeningsChoice& openings = options.openings;
    if (openings.source != OpeningsChoice::Source::File)
        return true;
    if (!LoadOpenings(openings.file, openings.reflect, list, error))
        return false;
    if (openings.randomOrder)
        Shuffle(list, seed);
    return true;
}

// The file's start option is 1-based, and the index wraps around the list. For example, with 5
// openings, start 4 and slot 3 give (3+3)%5 = 1, the second opening. Random openings come from the
// seed and the slot, so games that share a slot share an opening.
Opening OpeningFor(const RunOptions& options, const std::vector<Opening>& list, std::uint64_t seed, int slot)
{
    switch (options.openings.source) {
    case OpeningsChoice::Source::File: return list[(options.openings.start - 1 + size_t(slot)) % list.size()];
    case OpeningsChoice::Source::Random: return RandomOpening(seed, std::uint64_t(slot), options.openings.plies);
    default: return {};
    }
}

// Any change to the seed, an engine name, a colour, a pair or an opening changes the joined text,
// and so the hash.
std::string Identity(const RunOptions& options, std::uint64_t seed, const std::vector<ScheduledGame>& games)
{
    std::string text = std::to_string(seed);
    for (const EngineEntry& engine : options.engines)
        text += "|" + engine.name;
    for (const ScheduledGame& game : games)
        text += "|" + std::to_string(game.black) + "," + std::to_string(game.white) + "," + std::to_string(game.pair)
            + "," + OpeningText(game.opening);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)Fnv(text));
    return hex;
}

} // namespace

// Unless the tournament is RoundRobin, only pairings with engine 0 are kept. With 4 engines,
// RoundRobin gives 6 pairings; otherwise it gives (0,1), (0,2) and (0,3).
std::vector<std::pair<int, int>> Pairings(const RunOptions& options)
{
    std::vector<std::pair<int, int>> pairings;
    const int count = int(options.engines.size());
    for (int first = 0; first < count; ++first)
        for (int second = first + 1; second < count; ++second)
            if (options.tournament == Tournament::RoundRobin || first == 0)
                pairings.emplace_back(first, second);
    return pairings;
}

// Every pairing plays the same openings in the same order: pair k of a
// pairing, counted over all rounds, takes opening slot k. The colours
// alternate from game to game within a pairing.
bool MakeSchedule(const RunOptions& options, std::uint64_t seed, Schedule& schedule, std::string& error)
{
    std::vector<Opening> list;
    if (!LoadList(options, seed, list, error))
        return false;
    schedule.seed = seed;
    schedule.games.clear();
    const auto pairings = Pairings(options);
    const int perPairing = options.rounds * options.games;
    // Rounded up so that pair ids of different pairings never overlap, because pairing p starts
    // its ids at p*pairsPerPairing.
    const int pairsPerPairing = (perPairing + 1) / 2;
    for (int round = 1; round <= options.rounds; ++round) {
        for (size_t p = 0; p < pairings.size(); ++p) {
            const auto [first, second] = pairings[p];
            for (int game = 0; game < options.games; ++game) {
                // The game's place among all games of its pairing.
                const int place = (round - 1) * options.games + game;
                ScheduledGame scheduled;
                scheduled.number = int(schedule.games.size()) + 1;
                scheduled.round = round;
                // place counts across rounds, so colours keep alternating over a round boundary
                // when games per round is odd.
                const bool swapped = place % 2 == 1;
                scheduled.black = swapped ? second : first;
                scheduled.white = swapped ? first : second;
                // With repeat, places 2k and 2k+1 share slot k, so both colour orders play one
                // opening.
                const int slot = options.repeat ? place / 2 : place;
                // place^1 is the partner's place. For example, with 1 round of 3 games, place 2's
                // partner would be 3, which is not below 3, so the odd last game keeps pair -1.
                if (options.repeat && (place ^ 1) < perPairing)
                    scheduled.pair = int(p) * pairsPerPairing + place / 2;
                scheduled.opening = OpeningFor(options, list, seed, slot);
                schedule.games.push_back(scheduled);
            }
        }
    }
    schedule.identity = Identity(options, seed, schedule.games);
    return true;
}
