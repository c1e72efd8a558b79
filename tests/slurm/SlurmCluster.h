#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "runner/MatchProgram.h"

// The output and exit status of a shell command line.
struct CommandResult {
    std::string output;
    int status = -1;
};
CommandResult RunCommand(const std::string& line);

// A test on the one-node Slurm cluster that start-slurm starts before these tests
// (a ctest fixture). Skipped, with the reason, where Slurm could not start. Each
// test has a scratch folder that its jobs run in, and runs tavlon-match there.
class SlurmCluster : public MatchProgram {
protected:
    void SetUp() override;

    // Submits with sbatch and the given options; returns the job id.
    std::string Submit(const std::string& options);
    // "PENDING", "COMPLETED", ... for a job, or for each task of an array, one per line.
    std::string States(const std::string& job);
    // The reason Slurm gives for a pending job, such as "Dependency".
    std::string Reason(const std::string& job);
    // Waits until squeue no longer lists these jobs (comma-separated ids).
    bool AwaitGone(const std::string& jobs, std::chrono::seconds limit = std::chrono::minutes(10));
    // Waits until a pending job waits for this reason.
    bool AwaitReason(
        const std::string& job, const std::string& reason, std::chrono::seconds limit = std::chrono::minutes(5));
    std::string Read(const std::string& name) const { return ReadText(folder_ / name); }
};
