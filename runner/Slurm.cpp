/*
 * Prepares a tournament for a Slurm cluster as two sbatch scripts. The first is a job array in
 * which each task reruns this program with a fixed seed, its own -shard and its own result files.
 * The second is a merge job that reads the result file of every shard. WriteSlurmJobs writes both
 * scripts and can submit them through Sbatch, making the merge depend on the array's job id. The
 * helpers quote words for sh and for #SBATCH lines, and derive every file name from the stem of
 * the results path.
 */
#include "Slurm.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include <fcntl.h>
#include <unistd.h>

#include "exchange/Files.h"
#include "launcher/Launcher.h"

namespace fs = std::filesystem;

namespace {

// A word the shell takes literally.
std::string Quoted(const std::string& word)
{
    // A word made only of these characters is returned bare. An empty word falls through and
    // becomes ''.
    if (!word.empty()
        && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./=:,+@%")
            == std::string::npos)
        return word;
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A value on an #SBATCH line, which sbatch splits at blanks unless double-quoted.
std::string SbatchValue(const std::string& value)
{
    // Only blanks force quoting. WriteSlurmJobs has already rejected a double quote or newline in
    // the folder and the results path.
    return value.find_first_of(" \t") == std::string::npos ? value : "\"" + value + "\"";
}

// "runs/games.jsonl" -> "runs/games" and ".jsonl".
std::string Stem(const std::string& results, std::string* extension = nullptr)
{
    const fs::path path(results);
    if (extension)
        *extension = path.extension().string();
    // The parent folder is kept. "games.jsonl" has an empty parent, so it gives "games", and a
    // name without an extension gives an empty extension.
    return (path.parent_path() / path.stem()).string();
}

std::string Absolute(const SlurmRun& run, const std::string& path)
{
    // Joined to run.folder and normalised on the path text alone, without touching the file
    // system.
    return path.front() == '/' ? path : (fs::path(run.folder) / path).lexically_normal().string();
}

// A shard's own file for a -results or -recordout file, for the task whose
// number is in the shell variable SLURM_ARRAY_TASK_ID.
std::string TaskFile(const std::string& file, int count)
{
    std::string extension;
    const std::string stem = Stem(file, &extension);
    // The task id sits in double quotes between single-quoted parts, so the shell expands it per
    // task. For example, out/g.jsonl with 8 tasks gives
    // out/g.shard-"$SLURM_ARRAY_TASK_ID"-of-8.jsonl, which names for each task the same file that
    // ShardResultsFile gives and MergeScript lists.
    return Quoted(stem + ".shard-") + "\"$SLURM_ARRAY_TASK_ID\"" + Quoted("-of-" + std::to_string(count) + extension);
}

std::string Header(const SlurmRun& run, const std::string& name, const std::string& output)
{
    // The log files go beside the results. %A_%a and %j are expanded by sbatch into the job ids
    // and the task index.
    return "#!/bin/sh\n#SBATCH --job-name=" + name + "\n#SBATCH --chdir=" + SbatchValue(run.folder)
        + "\n#SBATCH --output=" + SbatchValue(Absolute(run, Stem(run.results) + output)) + "\n";
}

bool Write(const std::string& name, const std::string& text)
{
    if (WriteWholeFile(name.c_str(), text))
        return true;
    std::fprintf(stderr, "tavlon-match: cannot write \"%s\": %s\n", name.c_str(), std::strerror(errno));
    return false;
}

// Runs sbatch --parsable with these arguments; the job id it gives, or empty.
std::string Sbatch(const std::vector<std::string>& arguments)
{
    std::string error;
    const std::string program = FindProgram("sbatch", ".", error);
    int pipeFds[2];
    // O_CLOEXEC keeps the pipe's ends from leaking into other child processes.
    if (program.empty() || pipe2(pipeFds, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "tavlon-match: cannot submit: %s\n", program.empty() ? error.c_str() : "no pipe");
        return {};
    }
    std::vector<std::string> words { program, "--parsable" };
    words.insert(words.end(), arguments.begin(), arguments.end());
    LaunchOptions options;
    options.outputFd = pipeFds[1];
    options.errorFd = STDERR_FILENO;
    const auto process = EngineProcess::Start(words, options, error);
    // The parent's write end is closed right away, so read reaches end of file when sbatch closes
    // its output.
    close(pipeFds[1]);
    std::string output;
    char buffer[256];
    // All of the output is read before waiting, so sbatch cannot stall on a full pipe.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(n));
    close(pipeFds[0]);
    // A failure to start, a failure to wait or a nonzero status each gives an empty id. The
    // message names the last argument, which is the script.
    if (!process || !process->Wait(-1) || process->Status() != 0) {
        std::fprintf(stderr, "tavlon-match: sbatch %s failed%s%s\n", arguments.back().c_str(),
            error.empty() ? "" : ": ", error.c_str());
        return {};
    }
    // "1234", or "1234;cluster".
    return output.substr(0, output.find_first_of(";\r\n"));
}

} // namespace

// An option in withValue is dropped together with the word after it, and -submit and -resume are
// dropped alone. For example, {"-rounds","4","-results","g.jsonl","-submit"} becomes
// {"-rounds","4"}. ShardScript adds its own -srand, -shard, -results and -resume.
std::vector<std::string> ArgumentsForTasks(const std::vector<std::string>& arguments)
{
    static const std::set<std::string> withValue { "-slurm", "-results", "-recordout", "-shard", "-srand" };
    static const std::set<std::string> alone { "-submit", "-resume" };
    std::vector<std::string> kept;
    for (size_t at = 0; at < arguments.size(); ++at) {
        if (withValue.count(arguments[at]))
            ++at;
        else if (!alone.count(arguments[at]))
            kept.push_back(arguments[at]);
    }
    return kept;
}

std::string ShardResultsFile(const std::string& results, int index, int count)
{
    std::string extension;
    const std::string stem = Stem(results, &extension);
    return stem + ".shard-" + std::to_string(index) + "-of-" + std::to_string(count) + extension;
}

std::string ShardScriptFile(const std::string& results)
{
    return Stem(results) + ".shards.sbatch";
}

std::string MergeScriptFile(const std::string& results)
{
    return Stem(results) + ".merge.sbatch";
}

std::string ShardScript(const SlurmRun& run)
{
    // The shard is written out rather than taken from the array's size, so
    // that a failed task run again alone (sbatch --array=I) resumes its own.
    std::string line = "exec " + Quoted(run.program);
    for (const std::string& argument : run.arguments)
        line += " " + Quoted(argument);
    // The pinned seed makes every task build the same schedule, so their shards stay disjoint.
    // -resume lets a task that runs again continue its own results file.
    line += " -srand " + std::to_string(run.seed) + " -shard \"$SLURM_ARRAY_TASK_ID\"/" + std::to_string(run.tasks)
        + " -results " + TaskFile(run.results, run.tasks) + " -resume";
    if (!run.recordOut.empty())
        line += " -recordout " + TaskFile(run.recordOut, run.tasks);
    return Header(run, "tavlon-shards", ".slurm-%A_%a.out") + "#SBATCH --array=0-" + std::to_string(run.tasks - 1)
        + "\n#SBATCH --cpus-per-task=" + std::to_string(run.concurrency) + "\n" + line + "\n";
}

std::string MergeScript(const SlurmRun& run)
{
    std::string line = "exec " + Quoted(run.program) + " -merge";
    // The merge lists every shard's file by the same naming that TaskFile gives the tasks.
    for (int task = 0; task < run.tasks; ++task)
        line += " " + Quoted(ShardResultsFile(run.results, task, run.tasks));
    return Header(run, "tavlon-merge", ".merge-%j.out") + line + "\n";
}

int WriteSlurmJobs(const SlurmRun& run, bool submit)
{
    // These paths end up inside double quotes on #SBATCH lines, where a double quote or a newline
    // cannot be written.
    for (const std::string& path : { run.folder, run.results })
        if (path.find_first_of("\"\n") != std::string::npos) {
            std::fprintf(stderr, "tavlon-match: -slurm: a job script cannot name \"%s\"\n", path.c_str());
            return 1;
        }
    const std::string shards = ShardScriptFile(run.results);
    const std::string merge = MergeScriptFile(run.results);
    // The folder of the results is made here, once, rather than by every task.
    std::error_code failure;
    if (const fs::path folder = fs::path(run.results).parent_path(); !folder.empty())
        fs::create_directories(folder, failure);
    if (!Write(shards, ShardScript(run)) || !Write(merge, MergeScript(run)))
        return 1;
    std::printf("Wrote %s, a job array of %d shards (seed %llu), and %s, which merges them.\n", shards.c_str(),
        run.tasks, static_cast<unsigned long long>(run.seed), merge.c_str());
    if (!submit) {
        std::printf("Submit them with: job=$(sbatch --parsable %s) && sbatch --dependency=afterok:$job %s\n",
            Quoted(shards).c_str(), Quoted(merge).c_str());
        return 0;
    }
    // The array goes first because the merge needs its id. afterok starts the merge only once
    // every task has succeeded.
    const std::string array = Sbatch({ shards });
    if (array.empty())
        return 1;
    const std::string merged = Sbatch({ "--dependency=afterok:" + array, merge });
    // The array is already queued by this point, so the message gives its id for the user to
    // handle.
    if (merged.empty()) {
        std::fprintf(
            stderr, "tavlon-match: the shards run as job %s, but the merge job was not submitted\n", array.c_str());
        return 1;
    }
    std::printf("Submitted job array %s (tasks 0-%d) and merge job %s, which waits for them.\n"
                "Standings: %s\n",
        array.c_str(), run.tasks - 1, merged.c_str(),
        Absolute(run, Stem(run.results) + ".merge-" + merged + ".out").c_str());
    return 0;
}
