#pragma once

// A whole run of tavlon-match: the schedule played by worker processes, one
// game at a time each, with the results written and printed as games end.

#include <string>
#include <vector>

constexpr int ExitFinished = 0;
constexpr int ExitStartError = 1;
constexpr int ExitInterrupted = 2;

// Runs with the arguments after the program's name; the exit status.
int RunMatch(const std::vector<std::string>& arguments);
