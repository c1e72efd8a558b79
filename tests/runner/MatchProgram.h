#pragma once

// tavlon-match run as a judge runs it: the real program, in a folder of its
// own for each test, on the scripted test engine.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// A word the shell takes literally.
std::string Quote(const std::string& word);
std::string ReadText(const std::filesystem::path& path);
// The JSON lines of a results file.
std::vector<nlohmann::json> ReadGames(const std::filesystem::path& path);

// A small round robin of three engines that play the same games every time:
// twelve games in six game pairs, on random openings of a fixed seed.
std::vector<std::string> RoundRobin();
// A match of two such engines: ten games in five game pairs.
std::vector<std::string> TwoEngines();

// The lines that tell the standings at the end of a run: each pairing's last
// "Score of" line, in the order the pairings first appear, then the Elo lines
// or the ranking table that close it.
std::string Standings(const std::string& output);

// tavlon-match with these arguments, as a line for the shell.
std::string CommandLine(const std::vector<std::string>& arguments);

class MatchProgram : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs tavlon-match in the folder, as a shell runs it there; its exit status.
    int Run(const std::vector<std::string>& arguments);
    std::filesystem::path folder_;
    std::string out_, err_;
};
