#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "SlurmCluster.h"

// The cluster runs array tasks side by side and holds a job back until the
// whole array has succeeded: what a tournament over a cluster relies on.
TEST_F(SlurmCluster, RunsEveryTaskOfAnArrayAndThenTheJobThatWaitsForIt)
{
    const std::string array = Submit("--array=0-3 --output=task-%A_%a.out --wrap='echo "
                                     "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT > task-$SLURM_ARRAY_TASK_ID'");
    const std::string after = Submit(
        "--dependency=afterok:" + array + " --output=after-%j.out --wrap='cat task-0 task-1 task-2 task-3 > all'");
    ASSERT_TRUE(AwaitGone(array + "," + after));

    EXPECT_EQ(States(array), "COMPLETED\nCOMPLETED\nCOMPLETED\nCOMPLETED");
    EXPECT_EQ(States(after), "COMPLETED");
    EXPECT_EQ(Read("all"), "0/4\n1/4\n2/4\n3/4\n");
    EXPECT_TRUE(std::filesystem::exists(folder_ / ("task-" + array + "_3.out")));
}

// A failed task leaves the job after it pending for good, so that a judge can
// rerun the task and then the merge.
TEST_F(SlurmCluster, HoldsTheJobAfterAnArrayForGoodWhenATaskFails)
{
    const std::string array = Submit("--array=0-1 --output=/dev/null --wrap='exit $SLURM_ARRAY_TASK_ID'");
    const std::string after = Submit("--dependency=afterok:" + array + " --output=/dev/null --wrap='touch ran'");
    ASSERT_TRUE(AwaitGone(array));
    EXPECT_TRUE(AwaitReason(after, "DependencyNeverSatisfied"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "ran"));
    RunCommand("scancel " + after);
}

namespace {

std::vector<std::string> With(std::vector<std::string> arguments, const std::vector<std::string>& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The number after a phrase in a text: "merge job 12" gives "12".
std::string NumberAfter(const std::string& text, const std::string& phrase)
{
    const size_t at = text.find(phrase);
    if (at == std::string::npos)
        return {};
    const size_t start = at + phrase.size();
    return text.substr(start, text.find_first_not_of("0123456789", start) - start);
}

// What a merge job wrote, without the line that tells how many games it merged.
std::string WithoutSummary(const std::string& text, std::string& summary)
{
    std::string kept;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        (line.rfind("Merged ", 0) == 0 ? summary : kept) += line + "\n";
    return kept;
}

} // namespace

// What a judge does: -slurm 4 -submit, then reads the merge job's output.
TEST_F(SlurmCluster, PlaysARoundRobinAsAJobArrayAndMergesItAsOneRunWouldPrintIt)
{
    ASSERT_EQ(Run(With(RoundRobin(), { "-ratinginterval", "0" })), 0) << err_;
    const std::string oneRun = Standings(out_);

    ASSERT_EQ(Run(With(RoundRobin(), { "-results", "games.json", "-slurm", "4", "-submit" })), 0) << out_ << err_;
    const std::string array = NumberAfter(out_, "Submitted job array ");
    const std::string merge = NumberAfter(out_, "merge job ");
    ASSERT_FALSE(array.empty() || merge.empty()) << out_;
    ASSERT_TRUE(AwaitGone(array + "," + merge));

    EXPECT_EQ(States(array), "COMPLETED\nCOMPLETED\nCOMPLETED\nCOMPLETED");
    EXPECT_EQ(States(merge), "COMPLETED");
    for (int task = 0; task < 4; ++task)
        EXPECT_NE(
            Read("games.slurm-" + array + "_" + std::to_string(task) + ".out").find("in shard "), std::string::npos);
    std::string summary;
    EXPECT_EQ(WithoutSummary(Read("games.merge-" + merge + ".out"), summary), oneRun);
    EXPECT_EQ(summary.rfind("Merged 12 of 12 games", 0), 0u) << summary;
}

// A judge's own job script: the shard from the array's variables, whatever the
// array's first task id.
TEST_F(SlurmCluster, ShardSlurmTakesTheSliceFromTheArraysOwnVariables)
{
    ASSERT_EQ(Run(With(RoundRobin(), { "-ratinginterval", "0" })), 0) << err_;
    const std::string oneRun = Standings(out_);

    std::ofstream(folder_ / "task.sh") << "#!/bin/sh\nexec "
                                       << CommandLine(With(RoundRobin(), { "-shard", "slurm", "-results" }))
                                       << " shard-$SLURM_ARRAY_TASK_ID.json\n";
    const std::string array = Submit("--array=5-7 --output=task-%A_%a.out task.sh");
    ASSERT_TRUE(AwaitGone(array));
    EXPECT_EQ(States(array), "COMPLETED\nCOMPLETED\nCOMPLETED");

    ASSERT_EQ(Run({ "-merge", "shard-5.json", "shard-6.json", "shard-7.json" }), 0) << err_;
    EXPECT_EQ(out_, oneRun);
}
