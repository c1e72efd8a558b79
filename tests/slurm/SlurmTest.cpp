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
