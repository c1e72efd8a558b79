/*
 * Merges the results files of a run's shards into one count. Read parses each non-blank line with
 * FromJsonLine and passes it to Add, which keys it by game number after checking it against the
 * lowest-numbered game kept so far. Add refuses a game from a different run, a number outside the
 * schedule, and a number seen twice. MergeResults then feeds the kept games in number order
 * through one Tally, stopping where the SPRT would have stopped a single run, prints score lines
 * and standings, and names the schedule numbers no file held. A file that cannot be opened only
 * warns, so a lost shard shows up as missing games.
 */
#include "Merge.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include "Record.h"
#include "Run.h"
#include "Tally.h"

namespace {

// Add fills both maps together, so they always hold the same game numbers; files lets error
// messages name where a game was first seen.
struct Merged {
    std::map<int, GameRecord> games; // by number
    std::map<int, std::string> files; // where each game came from
};

// Returns false so callers can write return Refuse(...) and report and fail in one step.
bool Refuse(const std::string& message)
{
    std::fprintf(stderr, "tavlon-match: %s\n", message.c_str());
    return false;
}

// Games of one run carry the same schedule and the same run settings.
bool SameRun(const GameRecord& a, const GameRecord& b)
{
    // The SPRT settings become four numbers, or an empty vector when the record has none, so a run
    // with an SPRT never matches one without.
    const auto sprt = [](const GameRecord& r) {
        return r.sprt ? std::vector<double> { r.sprt->elo0, r.sprt->elo1, r.sprt->alpha, r.sprt->beta }
                      : std::vector<double> {};
    };
    return a.schedule == b.schedule && a.seed == b.seed && a.scheduled == b.scheduled && a.engines == b.engines
        && a.repeat == b.repeat && sprt(a) == sprt(b);
}

bool Add(const std::string& file, int line, const GameRecord& record, Merged& merged)
{
    const std::string where = file + ":" + std::to_string(line);
    // A record needs a positive scheduled count and at least two engine names: the merge checks
    // game numbers and builds the tally from them.
    if (record.scheduled < 1 || record.engines.size() < 2)
        return Refuse(where + ": the line does not say its run (written before shards); it cannot be merged");
    // Each new record is compared only with the lowest-numbered game kept, which is enough because
    // every kept game passed this same check.
    if (!merged.games.empty() && !SameRun(merged.games.begin()->second, record))
        return Refuse(file + " holds games of another schedule than " + merged.files.begin()->second
            + " (other engines, openings, numbers of games, seed or SPRT)");
    if (record.number < 1 || record.number > record.scheduled)
        return Refuse(where + ": game " + std::to_string(record.number) + " is not in a schedule of "
            + std::to_string(record.scheduled) + " games");
    // Checked through the files map, so a number repeated inside one file and one repeated across
    // two files are both refused, with different wording.
    if (const auto seen = merged.files.find(record.number); seen != merged.files.end())
        return Refuse("game " + std::to_string(record.number) + " is in " + seen->second
            + (seen->second == file ? " twice" : " and in " + file));
    merged.games.emplace(record.number, record);
    merged.files.emplace(record.number, file);
    return true;
}

// A file that is not there is reported with the games it lacks; a line that is
// not a game stops the merge.
bool Read(const std::string& file, Merged& merged)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tavlon-match: cannot read %s; its games are missing\n", file.c_str());
        // Returning true lets the merge go on; the absent file's games are then listed as missing
        // and the exit status becomes ExitInterrupted.
        return true;
    }
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        // Blank lines are skipped but still counted, so the line numbers in messages match the
        // file.
        if (text.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        GameRecord record;
        if (!FromJsonLine(text, record))
            return Refuse(file + ":" + std::to_string(line) + ": not a game of tavlon-match");
        if (!Add(file, line, record, merged))
            return false;
    }
    return true;
}

// "3-4, 9, 12-20".
std::string Ranges(const std::vector<int>& numbers)
{
    std::string text;
    // Expects ascending numbers and joins only runs that step by one. Example: {3, 4, 9}: at i=0,
    // end reaches 1 because 4 == 3+1, giving "3-4"; at i=2, 9 stands alone, giving "3-4, 9".
    for (size_t i = 0; i < numbers.size();) {
        size_t end = i;
        while (end + 1 < numbers.size() && numbers[end + 1] == numbers[end] + 1)
            ++end;
        text += (text.empty() ? "" : ", ") + std::to_string(numbers[i])
            + (end > i ? "-" + std::to_string(numbers[end]) : "");
        i = end + 1;
    }
    return text;
}

// Each pairing's score line, the pairings in the order of their first games.
std::string ScoreLines(
    const Tally& tally, const std::map<int, GameRecord>& games, const std::vector<std::string>& names)
{
    // Each pairing is stored as (lower index, higher index), so colours do not matter. Games come
    // in number order, so the vector keeps pairings in the order of their first game.
    std::vector<std::pair<int, int>> pairings;
    for (const auto& [number, game] : games) {
        const int black = tally.EngineIndex(game.black), white = tally.EngineIndex(game.white);
        const std::pair<int, int> pairing { std::min(black, white), std::max(black, white) };
        if (std::find(pairings.begin(), pairings.end(), pairing) == pairings.end())
            pairings.push_back(pairing);
    }
    std::string text;
    for (const auto& [first, second] : pairings)
        text += ScoreLine(names[size_t(first)], names[size_t(second)], tally.PairingScore(first, second)) + "\n";
    return text;
}

} // namespace

int MergeResults(const std::vector<std::string>& files)
{
    if (files.empty()) {
        Refuse("-merge needs the results files of a run's shards");
        return ExitStartError;
    }
    Merged merged;
    for (const std::string& file : files)
        if (!Read(file, merged))
            return ExitStartError;
    if (merged.games.empty()) {
        Refuse("no games to merge in the files given");
        return ExitStartError;
    }
    const GameRecord& first = merged.games.begin()->second;
    const std::vector<std::string>& names = first.engines;
    // In schedule order, as one run at one game at a time plays them, up to
    // where the SPRT would have stopped it.
    Tally tally(names);
    // Holds only the games the tally took, so the score lines skip games after an SPRT decision,
    // while the missing list below still uses every merged game.
    std::map<int, GameRecord> counted;
    for (const auto& [number, game] : merged.games) {
        // A result of 0 or more from SprtDecision is taken as a decision, and the test runs before
        // each game is added. Games after that point are neither counted nor reported missing.
        if (SprtDecision(tally, first.sprt) >= 0) {
            std::fprintf(stderr, "The SPRT decided before game %d: later games are not counted.\n", number);
            break;
        }
        tally.Add(game);
        counted.emplace(number, game);
    }
    std::printf(
        "%s%s", ScoreLines(tally, counted, names).c_str(), Standings(tally, names, first.repeat, first.sprt).c_str());
    std::vector<int> missing;
    // Every number from 1 to scheduled that no file held, in ascending order, as Ranges needs.
    for (int number = 1; number <= first.scheduled; ++number)
        if (!merged.games.count(number))
            missing.push_back(number);
    std::fprintf(stderr, "Merged %zu of %d games of schedule %s from %zu files.\n", merged.games.size(),
        first.scheduled, first.schedule.c_str(), files.size());
    if (missing.empty())
        return ExitFinished;
    std::fprintf(stderr, "Missing games: %s (%zu of %d). Rerun the shards that hold them, then merge again.\n",
        Ranges(missing).c_str(), missing.size(), first.scheduled);
    return ExitInterrupted;
}
