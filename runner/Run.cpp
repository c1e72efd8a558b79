/*
 * Drives a whole match from the command line. Prepare parses the options, finds the engines, and
 * reads earlier results for a resume. It then builds the seeded schedule and this run's share of
 * it, and opens the outputs and the log folder. RunMatch prints help, probes the sandbox, writes
 * Slurm jobs, or plays the unplayed games on a WorkerPool. Each finished game goes to the results
 * file, the GGF file and the Tally as it arrives. A signal or an SPRT decision ends play early,
 * and an interrupted run prints the command that resumes it.
 */
#include "Run.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Game.h"
#include "Merge.h"
#include "Options.h"
#include "Schedule.h"
#include "Slurm.h"
#include "Tally.h"
#include "Worker.h"

namespace fs = std::filesystem;

namespace {

struct Files {
    std::FILE* results = nullptr;
    std::FILE* records = nullptr;
};

void Fail(const std::string& message)
{
    std::fprintf(stderr, "tavlon-match: %s\n", message.c_str());
}

// Mixes two random_device draws with the clock. The value is kept only when neither -srand nor
// resumed games supply a seed.
std::uint64_t FreshSeed()
{
    std::random_device device;
    return (std::uint64_t(device()) << 32) ^ device() ^ std::uint64_t(std::time(nullptr));
}

// The games of an earlier run in the results file, for -resume.
bool ReadResults(const std::string& path, std::vector<GameRecord>& records, std::string& error)
{
    // A missing file means no earlier games, not an error. Blank lines are skipped but still
    // counted, so number is the file's line number.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return true;
    std::string line;
    for (int number = 1;; ++number) {
        const std::streamoff start = in.tellg();
        if (!std::getline(in, line))
            break;
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        GameRecord record;
        if (FromJsonLine(line, record)) {
            records.push_back(record);
            continue;
        }
        // A run killed while it wrote leaves its last line cut short, with no
        // line end: that game is played again.
        std::error_code failure;
        // getline sets eof only on a final line with no line end. So only such a line that starts
        // like a game line counts as cut short, and the file is cut back to its start, the offset
        // taken before the read. Any other bad line stops the run.
        if (in.eof() && line.rfind("{\"game\":", 0) == 0
            && (fs::resize_file(path, std::uintmax_t(start), failure), !failure)) {
            std::fprintf(stderr, "tavlon-match: %s:%d was cut short; its game is played again\n", path.c_str(), number);
            return true;
        }
        error = path + ":" + std::to_string(number) + ": not a game of tavlon-match";
        return false;
    }
    return true;
}

bool CheckResumed(const Schedule& schedule, const std::string& shard, const std::vector<GameRecord>& records,
    const std::string& path, std::set<int>& done, std::string& error)
{
    // Every record must share this schedule's identity, and any record stamped with a shard must
    // be from this shard. Their numbers form the done set.
    for (const GameRecord& record : records) {
        if (record.schedule != schedule.identity) {
            error = path + " holds games of another schedule (other engines, openings, numbers of games or seed)";
            return false;
        }
        if (!record.shard.empty() && record.shard != shard) {
            error = path + " holds games of shard " + record.shard + ", not of shard " + shard;
            return false;
        }
        done.insert(record.number);
    }
    return true;
}

// No path means no file and no error, so callers test error, not the pointer. An existing file is
// refused without -resume, and with it opened for appending, after the earlier games.
std::FILE* OpenOutput(const std::string& path, bool resume, std::string& error)
{
    if (path.empty())
        return nullptr;
    if (!resume && fs::exists(path)) {
        error = "\"" + path + "\" exists; use -resume to go on with it, or name another file";
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file)
        error = "cannot write \"" + path + "\": " + std::strerror(errno);
    return file;
}

std::string LogsFolder(const RunOptions& options)
{
    if (!options.logs.empty())
        return options.logs;
    // The default folder name joins the local time with the process id, so two runs started in the
    // same second stay apart.
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return "tavlon-match-logs/" + std::string(stamp) + "-" + std::to_string(getpid());
}

// Arguments holding blanks, quotes, $ or backslashes are single-quoted. -resume is added, and the
// seed when none was given, so the rerun builds the same schedule.
std::string ResumeCommand(const std::vector<std::string>& arguments, const RunOptions& options, std::uint64_t seed)
{
    std::string command = "tavlon-match";
    for (const std::string& argument : arguments)
        command += " " + (argument.find_first_of(" \"'$\\") == std::string::npos ? argument : "'" + argument + "'");
    if (!options.resume)
        command += " -resume";
    if (!options.seed)
        command += " -srand " + std::to_string(seed);
    return command;
}

class Output {
public:
    Output(const RunOptions& options, int total, Tally& tally)
        : options_(options)
        , total_(total)
        , tally_(tally)
        , progress_(isatty(STDERR_FILENO) == 1)
        , start_(Clock::now())
    {
        for (const EngineEntry& engine : options.engines)
            names_.push_back(engine.name);
    }

    void Print(const std::string& text)
    {
        ClearProgress();
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    }

    void Finished(const GameRecord& record, int playedNow)
    {
        const char* result = record.winner == BlackWins ? "1-0" : record.winner == WhiteWins ? "0-1" : "1/2-1/2";
        // Engines are listed in index order, so a pairing's score line reads the same whichever
        // side had Black.
        const int first = std::min(tally_.EngineIndex(record.black), tally_.EngineIndex(record.white));
        const int second = std::max(tally_.EngineIndex(record.black), tally_.EngineIndex(record.white));
        Print("Finished game " + std::to_string(record.number) + " (" + record.black + " vs " + record.white
            + "): " + result + " {" + record.message + "}\n"
            + ScoreLine(names_[size_t(first)], names_[size_t(second)], tally_.PairingScore(first, second)) + "\n");
        // The tally includes resumed games, so standings print every ratingInterval games of the
        // whole count.
        if (options_.ratingInterval > 0 && tally_.Games() % options_.ratingInterval == 0)
            Ratings();
        Progress(playedNow);
    }

    void Ratings() { Print(Standings(tally_, names_, options_.repeat, options_.sprt)); }

    // Which hypothesis the SPRT accepted: 1, 0, or -1 for neither yet.
    int SprtDecision() const { return ::SprtDecision(tally_, options_.sprt); }

    void ClearProgress()
    {
        if (progressShown_)
            std::fputs("\r\033[K", stderr);
        progressShown_ = false;
    }

private:
    // The rate counts only games played by this process since Output was made, while done includes
    // resumed ones. With 20 resumed games, 20 played in 40 s and 100 in total, the rate is 0.5
    // games/s and 60 / 0.5 = 120 s are left. Without a terminal, a progress line is printed only
    // alongside the standings.
    void Progress(int playedNow)
    {
        const int total = total_;
        const int done = tally_.Games();
        const double elapsed = SecondsSince(start_);
        const double rate = elapsed > 0 ? playedNow / elapsed : 0;
        const double left = rate > 0 ? (total - done) / rate : 0;
        char text[160];
        std::snprintf(text, sizeof text, "%d of %d games, %.2f games/s, %.0f s left", done, total, rate, left);
        if (progress_) {
            std::fprintf(stderr, "\r\033[K%s", text);
            progressShown_ = true;
        } else if (options_.ratingInterval > 0 && done % options_.ratingInterval == 0) {
            std::fprintf(stderr, "Progress: %s\n", text);
        }
        std::fflush(stderr);
    }

    const RunOptions& options_;
    const int total_;
    Tally& tally_;
    std::vector<std::string> names_;
    bool progress_;
    bool progressShown_ = false;
    Clock::time_point start_;
};

// Lines end in CRLF. Each is flushed at once, so every game already written stays available for
// -resume if the run is killed.
void WriteLine(std::FILE* file, const std::string& line)
{
    if (!file)
        return;
    std::fputs(line.c_str(), file);
    std::fputs("\r\n", file);
    std::fflush(file);
}

// Blocking these signals stops them from ending the process. The returned signalfd becomes
// readable when one arrives, and the pool can poll it.
int BlockedSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : { SIGINT, SIGTERM, SIGHUP })
        sigaddset(&signals, signal);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    return signalfd(-1, &signals, SFD_CLOEXEC);
}

struct Setup {
    RunOptions options;
    Schedule schedule;
    std::vector<int> games; // the numbers of the games this run plays: its shard
    std::vector<GameRecord> resumed;
    std::set<int> done;
    Files files;
    std::string logs;
};

// Help and checkSandbox return before any engine is resolved. The seed is the given one, else the
// first resumed game's, else a fresh one, so a resume without -srand repeats its schedule. A Slurm
// run returns after its task-count check, opening no outputs and no log folder. Outputs are opened
// only after the resumed games pass their check.
bool Prepare(const std::vector<std::string>& arguments, Setup& setup, std::string& error)
{
    RunOptions& options = setup.options;
    if (!ParseOptions(arguments, options, error))
        return false;
    if (options.help || options.checkSandbox)
        return true;
    if (!ResolveEngines(options, error))
        return false;
    if (options.resume && !ReadResults(options.results, setup.resumed, error))
        return false;
    std::uint64_t seed = options.seed ? *options.seed : FreshSeed();
    if (!options.seed && !setup.resumed.empty())
        seed = setup.resumed.front().seed;
    if (!MakeSchedule(options, seed, setup.schedule, error))
        return false;
    if (options.slurmTasks > ShardUnits(setup.schedule.games))
        error = "-slurm " + std::to_string(options.slurmTasks) + ": the schedule has only "
            + std::to_string(ShardUnits(setup.schedule.games)) + " game pairs (or games) to share out";
    if (options.slurmTasks > 0)
        return error.empty();
    const Shard shard = options.shard.value_or(Shard {});
    setup.games = ShardGames(setup.schedule.games, shard);
    if (!CheckResumed(setup.schedule, ShardName(shard), setup.resumed, options.results, setup.done, error))
        return false;
    setup.files.results = OpenOutput(options.results, options.resume, error);
    if (!error.empty())
        return false;
    setup.files.records = OpenOutput(options.recordOut, options.resume, error);
    if (!error.empty())
        return false;
    setup.logs = LogsFolder(options);
    std::error_code failure;
    fs::create_directories(setup.logs, failure);
    if (failure) {
        error = "cannot make the log folder \"" + setup.logs + "\": " + failure.message();
        return false;
    }
    return true;
}

// The job array and merge job that -slurm writes: every task runs this program
// with the same options and seed, in the folder the run was started in.
SlurmRun SlurmJobs(const std::vector<std::string>& arguments, const Setup& setup)
{
    SlurmRun run;
    std::error_code failure;
    // Failures to read the program path or the folder are ignored, leaving empty strings. Every
    // task gets the schedule's seed.
    run.program = fs::read_symlink("/proc/self/exe", failure).string();
    run.folder = fs::current_path(failure).string();
    run.arguments = ArgumentsForTasks(arguments);
    run.tasks = setup.options.slurmTasks;
    run.seed = setup.schedule.seed;
    run.results = setup.options.results;
    run.recordOut = setup.options.recordOut;
    run.concurrency = setup.options.concurrency;
    return run;
}

} // namespace

int RunMatch(const std::vector<std::string>& arguments)
{
    // -merge as the first argument skips the run and hands the remaining arguments to
    // MergeResults.
    if (!arguments.empty() && arguments.front() == "-merge")
        return MergeResults({ arguments.begin() + 1, arguments.end() });
    Setup setup;
    std::string error;
    if (!Prepare(arguments, setup, error)) {
        Fail(error);
        return ExitStartError;
    }
    if (setup.options.help) {
        std::fputs(HelpText().c_str(), stdout);
        return ExitFinished;
    }
    if (setup.options.checkSandbox) {
        const BoxSupport support = ProbeBox();
        std::fputs(DescribeBox(support).c_str(), stdout);
        return BoxMissing(support).empty() ? ExitFinished : ExitStartError;
    }
    if (setup.options.slurmTasks > 0)
        return WriteSlurmJobs(SlurmJobs(arguments, setup), setup.options.submit);
    std::vector<std::string> names;
    for (const EngineEntry& engine : setup.options.engines)
        names.push_back(engine.name);
    // Seeding the tally with resumed games makes both the standings and the SPRT count them.
    Tally tally(names);
    for (const GameRecord& record : setup.resumed)
        tally.Add(record);
    Output output(setup.options, int(setup.games.size()), tally);
    std::deque<int> queue;
    for (const int number : setup.games)
        if (!setup.done.count(number))
            queue.push_back(number);
    const std::string shard = setup.options.shard
        ? " of " + std::to_string(setup.schedule.games.size()) + " in shard " + ShardName(*setup.options.shard)
        : "";
    output.Print("Seed: " + std::to_string(setup.schedule.seed) + "\nGames: " + std::to_string(setup.games.size())
        + shard + " (" + std::to_string(setup.done.size()) + " already played)\nEngine logs: " + setup.logs + "\n");
    // A shard plays all its games: the SPRT is for the merge, over the schedule in order.
    const bool stopOnSprt = !setup.options.shard;

    const int signals = BlockedSignals();
    WorkerPool pool(setup.options, setup.schedule, setup.logs);
    bool interrupted = false;
    int playedNow = 0;
    // If the resumed games already decided the SPRT, no game is played. Each game is written,
    // counted and shown before the callback says whether to go on. A false return from Play marks
    // the run interrupted.
    if (!stopOnSprt || output.SprtDecision() < 0)
        interrupted = !pool.Play(queue, signals, [&](const GameRecord& record) {
            WriteLine(setup.files.results, ToJsonLine(record));
            WriteLine(setup.files.records, ToGgf(record));
            tally.Add(record);
            output.Finished(record, ++playedNow);
            return !stopOnSprt || output.SprtDecision() < 0;
        });
    pool.Close();
    output.ClearProgress();
    // The standings print once more unless Finished has just printed them for this count, and
    // always after an interruption or with an interval of 0.
    if (setup.options.ratingInterval == 0 || tally.Games() % setup.options.ratingInterval != 0 || interrupted)
        output.Ratings();
    for (std::FILE* file : { setup.files.results, setup.files.records })
        if (file)
            std::fclose(file);
    if (interrupted) {
        // The count includes resumed games. A resume hint is offered only when there is a results
        // file to read back.
        const bool kept = !setup.options.results.empty();
        std::fprintf(stderr, "Interrupted: %d of %zu games finished%s.\n", tally.Games(), setup.games.size(),
            kept ? (", kept in " + setup.options.results).c_str() : "");
        if (kept)
            std::fprintf(
                stderr, "To resume: %s\n", ResumeCommand(arguments, setup.options, setup.schedule.seed).c_str());
        else
            std::fprintf(stderr, "Give -results FILE to be able to resume a run.\n");
        return ExitInterrupted;
    }
    return ExitFinished;
}
