#pragma once

// A tournament spread over a Slurm cluster: a job array whose tasks play the
// shards, and a merge job that waits for them all.

#include <cstdint>
#include <string>
#include <vector>

struct SlurmRun {
    int tasks = 1;
    std::string program; // this program, as the cluster's nodes find it
    std::string folder; // the folder the run was started in; the tasks start there
    std::vector<std::string> arguments; // the run's own options, less those below
    std::uint64_t seed = 0;
    std::string results; // as given; each shard writes a file of its own beside it
    std::string recordOut; // the same for -recordout, if given
    int concurrency = 1; // games at once in a task: the processors it asks for
};

// The options that -slurm sets for each task itself, and the ones it takes:
// the rest of a command line goes to the tasks unchanged.
std::vector<std::string> ArgumentsForTasks(const std::vector<std::string>& arguments);

// "games.jsonl" -> "games.shard-3-of-8.jsonl".
std::string ShardResultsFile(const std::string& results, int index, int count);
std::string ShardScriptFile(const std::string& results); // "games.shards.sbatch"
std::string MergeScriptFile(const std::string& results); // "games.merge.sbatch"

std::string ShardScript(const SlurmRun& run);
std::string MergeScript(const SlurmRun& run);

// Writes both scripts and says how to submit them; with submit, submits them
// with sbatch, the merge job waiting for every task to succeed. The exit status.
int WriteSlurmJobs(const SlurmRun& run, bool submit);
