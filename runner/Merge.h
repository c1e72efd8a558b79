#pragma once

// tavlon-match -merge FILES...: the results files of a run's shards, checked to
// be of one schedule with no game twice, counted as one run over all their
// games would count them.

#include <string>
#include <vector>

// Prints the standings; the exit status: 0 with every game of the schedule, 2
// with games missing (named on standard error), 1 when the files cannot be
// merged.
int MergeResults(const std::vector<std::string>& files);
