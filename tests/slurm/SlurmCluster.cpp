/*
 * Runs shell commands with their combined output, and carries out the Slurm fixture's steps on the
 * test cluster. SetUp skips when the cluster left an "unavailable" note, and otherwise points
 * SLURM_CONF at its config before the base setup, which every later command inherits. Submit runs
 * sbatch in the test's folder. The status queries read squeue or scontrol, and the waits poll them
 * every 200 ms until a condition holds or the limit passes.
 */
#include "SlurmCluster.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <sys/wait.h>

namespace fs = std::filesystem;

CommandResult RunCommand(const std::string& line)
{
    CommandResult result;
    // Redirecting stderr into the pipe puts error text in output, where the EXPECT messages show
    // it.
    FILE* pipe = popen((line + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer;
    for (size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        result.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    // A command ended by a signal reports -1 instead of an exit code.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

namespace {

std::string Trimmed(std::string text)
{
    // Strips trailing newlines and spaces so ids and states compare as bare words.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

template <class Condition> bool Within(std::chrono::seconds limit, Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        // The condition is tested once more after each sleep, so it can still succeed on the last
        // poll before the deadline.
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}

} // namespace

void SlurmCluster::SetUp()
{
    const fs::path cluster = TAVLON_SLURM_CLUSTER;
    if (std::ifstream reason { cluster / "unavailable" }; reason)
        GTEST_SKIP() << "Slurm could not start on this machine: "
                     << std::string(std::istreambuf_iterator<char>(reason), {});
    ASSERT_TRUE(fs::exists(cluster / "slurm.conf")) << "start-slurm has not run: no " << cluster / "slurm.conf";
    setenv("SLURM_CONF", (cluster / "slurm.conf").c_str(), 1);
    MatchProgram::SetUp();
}

std::string SlurmCluster::Submit(const std::string& options)
{
    // --parsable makes sbatch print the job id alone, which Trimmed then strips of its newline.
    const CommandResult result = RunCommand("sbatch --parsable --chdir=" + folder_.string() + " " + options);
    EXPECT_EQ(result.status, 0) << result.output;
    return Trimmed(result.output);
}

std::string SlurmCluster::States(const std::string& job)
{
    // For an array, scontrol prints one JobState per task, giving one state per line.
    return Trimmed(RunCommand("scontrol show job " + job + " | grep -o 'JobState=[A-Z_]*' | cut -d= -f2").output);
}

std::string SlurmCluster::Reason(const std::string& job)
{
    return Trimmed(RunCommand("squeue --noheader --format=%r --jobs=" + job).output);
}

bool SlurmCluster::AwaitGone(const std::string& jobs, std::chrono::seconds limit)
{
    // squeue prints nothing once none of the listed jobs remain.
    return Within(limit, [&] { return Trimmed(RunCommand("squeue --noheader --jobs=" + jobs).output).empty(); });
}

bool SlurmCluster::AwaitReason(const std::string& job, const std::string& reason, std::chrono::seconds limit)
{
    return Within(limit, [&] { return Reason(job) == reason; });
}
