/*
 * Plays each game in a forked worker process. Play keeps at most options.concurrency workers,
 * spawning them lazily, writes each idle worker the next game number on its command pipe, and
 * polls every busy worker's results pipe together with signalFd. A worker reads numbers from fd 3,
 * plays the game in per-seat folders under a private working root, and writes one JSON results
 * line to fd 4. A worker that ends or sends an unreadable line is retired and its game goes back
 * to the queue front, up to MaxLostWorkers times over the pool's life. Close ends every worker and
 * removes the working root.
 */
#include "Worker.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Game.h"
#include "Players.h"
#include "rules/Board.h"

namespace fs = std::filesystem;

namespace {

// Spawn puts the child's pipe ends at these fixed numbers.
constexpr int CommandFd = 3;
constexpr int ResultsFd = 4;
// A worker that dies (killed from outside) has its game played again, but
// not without end.
constexpr int MaxLostWorkers = 3;

std::string FileSafe(std::string name)
{
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    return name;
}

bool WriteAll(int fd, const std::string& text)
{
    // Loops over partial writes and retries EINTR. Returns false on an error or a zero-byte write,
    // for example when the reader is gone.
    for (size_t sent = 0; sent < text.size();) {
        const ssize_t n = write(fd, text.data() + sent, text.size() - sent);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

// The next game number, or 0 when the runner closed the pipe.
int ReadGameNumber()
{
    std::string line;
    char c = 0;
    // Reads one byte at a time so nothing past the newline is taken from the pipe. Text that atoi
    // reads as 0 also ends the worker's loop.
    for (;;) {
        const ssize_t n = read(CommandFd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        if (c == '\n')
            return std::atoi(line.c_str());
        line += c;
    }
}

class Seats {
public:
    Seats(const std::string& workRoot, const std::string& logs, const ScheduledGame& game,
        const std::vector<EngineEntry>& engines)
    {
        // Each seat gets its own folder and log. Its stopFd is the command pipe, so the game's
        // waits wake when the runner closes that pipe and it reads as end of file.
        for (const int colour : { Black, White }) {
            const EngineEntry& engine = engines[size_t(colour == Black ? game.black : game.white)];
            GameSeat& seat = seats_[colour - 1];
            seat.folder = workRoot + "/" + SeatName(game.number, colour);
            fs::create_directories(seat.folder);
            logPaths_[colour - 1] = logs + "/" + SeatName(game.number, colour) + "-" + FileSafe(engine.name) + ".log";
            // O_TRUNC makes a replayed game's log replace the one from the earlier attempt. If
            // open fails, logFd stays negative and the destructor skips it.
            seat.logFd = open(logPaths_[colour - 1].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
            seat.stopFd = CommandFd;
            seat.black = engines[size_t(game.black)].name;
            seat.white = engines[size_t(game.white)].name;
        }
    }

    // Empty logs go; the folders the engines worked in go.
    ~Seats()
    {
        for (int i = 0; i < 2; ++i) {
            if (seats_[i].logFd >= 0)
                close(seats_[i].logFd);
            std::error_code ignored;
            if (fs::file_size(logPaths_[i], ignored) == 0)
                fs::remove(logPaths_[i], ignored);
            fs::remove_all(seats_[i].folder, ignored);
        }
    }

    const GameSeat& Seat(int colour) const { return seats_[colour - 1]; }

private:
    GameSeat seats_[2];
    std::string logPaths_[2];
};

[[noreturn]] void WorkerMain(
    const RunOptions& options, const Schedule& schedule, const std::string& logs, const std::string& workRoot)
{
    // Ctrl-C reaches the whole terminal group; the runner decides for us.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGHUP, SIG_IGN);
    // Ignoring SIGPIPE turns a write to a closed pipe into an error return instead of ending the
    // worker.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    // Unblocks every signal, so the worker, and any process it starts, does not keep a mask
    // blocked in the runner.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    std::vector<std::unique_ptr<Player>> players;
    // Each player is created once per worker and reused for every game that worker plays.
    for (const EngineEntry& engine : options.engines)
        players.push_back(MakePlayer(engine));
    while (const int number = ReadGameNumber()) {
        // Game numbers are 1-based. at() throws on a number outside the schedule.
        const ScheduledGame& game = schedule.games.at(size_t(number - 1));
        Player& black = *players[size_t(game.black)];
        Player& white = *players[size_t(game.white)];
        GameRecord record;
        bool finished = false;
        {
            Seats seats(workRoot, logs, game, options.engines);
            black.BeginGame(seats.Seat(Black));
            white.BeginGame(seats.Seat(White));
            finished = PlayGame(game, black, white, record);
            black.EndGame();
            white.EndGame();
        }
        // An unfinished game, for example one stopped through the command pipe, sends no record.
        // The worker then exits and its results pipe closes.
        if (!finished)
            break;
        record.number = game.number;
        record.round = game.round;
        record.pair = game.pair;
        record.black = options.engines[size_t(game.black)].name;
        record.white = options.engines[size_t(game.white)].name;
        record.schedule = schedule.identity;
        record.seed = schedule.seed;
        record.scheduled = int(schedule.games.size());
        for (const EngineEntry& engine : options.engines)
            record.engines.push_back(engine.name);
        record.repeat = options.repeat;
        record.sprt = options.sprt;
        record.shard = ShardName(options.shard.value_or(Shard {}));
        // A failed write means the runner is no longer reading, so the worker stops.
        if (!WriteAll(ResultsFd, ToJsonLine(record) + "\n"))
            break;
    }
    players.clear();
    // _exit leaves stdio buffers and exit handlers alone, so the worker's copy of the runner's
    // state is not flushed or run a second time.
    _exit(0);
}

} // namespace

fs::path WorkFolderBase()
{
    // TMPDIR is used only when it is set and non-empty.
    if (const char* folder = std::getenv("TMPDIR"); folder && *folder)
        return folder;
    std::error_code failure;
    // /dev/shm is used only if it is a directory that this process may write to and search.
    if (fs::is_directory("/dev/shm", failure) && access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    return fs::temp_directory_path(failure);
}

std::string SeatName(int number, int colour)
{
    return std::to_string(number) + (colour == Black ? "-black" : "-white");
}

WorkerPool::WorkerPool(const RunOptions& options, const Schedule& schedule, std::string logs)
    : options_(options)
    , schedule_(schedule)
    , logs_(std::move(logs))
{
    // mkdtemp fills in the XXXXXX. On failure workRoot_ stays empty, and Play then reports the
    // error and plays nothing.
    std::string pattern = (WorkFolderBase() / "tavlon-match.XXXXXX").string();
    if (mkdtemp(pattern.data()))
        workRoot_ = pattern;
}

WorkerPool::~WorkerPool()
{
    Close();
}

bool WorkerPool::Spawn(Worker& worker)
{
    int command[2], results[2];
    // O_CLOEXEC keeps these pipes out of the programs that get exec'd.
    if (pipe2(command, O_CLOEXEC) != 0)
        return false;
    if (pipe2(results, O_CLOEXEC) != 0) {
        close(command[0]);
        close(command[1]);
        return false;
    }
    // Flushing before fork stops buffered output from being written by both processes.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Only its own two pipes: the other workers see their pipes close.
        const int in = fcntl(command[0], F_DUPFD, 10);
        const int out = fcntl(results[1], F_DUPFD, 10);
        dup2(in, CommandFd);
        dup2(out, ResultsFd);
        // Everything above fd 4 is closed, including the copies made at 10 and above and the
        // runner's ends of every pipe. Descriptors 0 to 4 stay open.
        close_range(ResultsFd + 1, ~0U, 0);
        WorkerMain(options_, schedule_, logs_, workRoot_);
    }
    // The parent drops the child's ends, so the results pipe reaches end of file as soon as the
    // child exits.
    close(command[0]);
    close(results[1]);
    if (pid < 0) {
        close(command[1]);
        close(results[0]);
        return false;
    }
    // Resetting the worker clears pending and game left over from a worker that used this slot
    // before.
    worker = Worker {};
    worker.pid = pid;
    worker.command = command[1];
    worker.results = results[0];
    return true;
}

void WorkerPool::Retire(Worker& worker)
{
    // The command pipe is closed first so a running worker sees end of file and exits. waitpid
    // then blocks until it does, retrying on EINTR, and the results end is closed last.
    if (worker.command >= 0)
        close(worker.command);
    worker.command = -1;
    if (worker.pid > 0)
        while (waitpid(worker.pid, nullptr, 0) < 0 && errno == EINTR) { }
    worker.pid = -1;
    if (worker.results >= 0)
        close(worker.results);
    worker.results = -1;
}

bool WorkerPool::Collect(Worker& worker, std::vector<GameRecord>& finished)
{
    char buffer[8192];
    // One read per poll wake-up. A partial line stays in pending until its newline arrives.
    const ssize_t n = read(worker.results, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
        return true;
    // 0 means the worker closed its end, usually by exiting. A negative value is a read error.
    if (n <= 0)
        return false;
    worker.pending.append(buffer, size_t(n));
    for (size_t end; (end = worker.pending.find('\n')) != std::string::npos;) {
        GameRecord record;
        // A line that does not read back is no finished game: the worker is
        // replaced and the game played again.
        if (!FromJsonLine(worker.pending.substr(0, end), record))
            return false;
        finished.push_back(record);
        worker.pending.erase(0, end + 1);
        // game is cleared only after a whole line parses, so a worker that dies mid-line still
        // holds its game number for requeueing.
        worker.game = 0;
    }
    return true;
}

bool WorkerPool::Play(std::deque<int>& queue, int signalFd, const std::function<bool(const GameRecord&)>& onGame)
{
    if (workRoot_.empty()) {
        std::fprintf(stderr, "tavlon-match: cannot make a working folder in %s\n", WorkFolderBase().c_str());
        return false;
    }
    // For example, concurrency 8 with 3 queued games gives 3 worker slots. Slots that already
    // exist keep their processes.
    workers_.resize(size_t(std::min<size_t>(size_t(options_.concurrency), std::max<size_t>(queue.size(), 1))));
    for (;;) {
        std::vector<pollfd> wanted { { signalFd, POLLIN, 0 } };
        for (Worker& worker : workers_) {
            if (worker.game == 0 && !queue.empty()) {
                // A slot with no process, either new or after Retire, gets a fresh worker just
                // before its first game.
                if (worker.pid < 0 && !Spawn(worker))
                    return false;
                worker.game = queue.front();
                queue.pop_front();
                // The write result is not checked. A worker that has died shows up through its
                // results pipe instead.
                WriteAll(worker.command, std::to_string(worker.game) + "\n");
            }
            if (worker.game != 0)
                wanted.push_back({ worker.results, POLLIN, 0 });
        }
        // Only signalFd is left to watch, so no game is running and the queue is empty.
        if (wanted.size() == 1)
            return true;
        if (poll(wanted.data(), wanted.size(), -1) < 0 && errno != EINTR)
            return false;
        // Any event on signalFd returns false and leaves the games under way for Close.
        if (wanted[0].revents != 0)
            return false;
        for (Worker& worker : workers_) {
            const auto ready = std::find_if(wanted.begin() + 1, wanted.end(),
                [&](const pollfd& entry) { return entry.fd == worker.results && entry.revents != 0; });
            if (worker.game == 0 || ready == wanted.end())
                continue;
            std::vector<GameRecord> finished;
            const int game = worker.game;
            if (!Collect(worker, finished)) {
                Retire(worker);
                // The count covers the pool's whole life, not one game, so the fourth lost worker
                // stops the run.
                if (++lostWorkers_ > MaxLostWorkers) {
                    std::fprintf(stderr, "tavlon-match: workers keep ending unexpectedly; stopping\n");
                    return false;
                }
                std::fprintf(stderr,
                    "tavlon-match: a worker ended unexpectedly or sent an unreadable result; game %d is played again\n",
                    game);
                // The game goes to the queue front so it is played again next.
                queue.push_front(game);
                continue;
            }
            for (const GameRecord& record : finished)
                if (!onGame(record))
                    return true;
        }
    }
}

void WorkerPool::Close()
{
    // Every command pipe is closed before any worker is waited on, so all workers wind down
    // together rather than one after another.
    for (Worker& worker : workers_)
        if (worker.command >= 0)
            close(worker.command), worker.command = -1;
    for (Worker& worker : workers_)
        Retire(worker);
    workers_.clear();
    if (!workRoot_.empty()) {
        std::error_code ignored;
        // Removes the whole working root, including seat folders left by games that were
        // abandoned.
        fs::remove_all(workRoot_, ignored);
        workRoot_.clear();
    }
}
