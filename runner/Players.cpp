/*
 * Turns each configured engine into a Player that is asked for one move at a time, in one of two
 * ways. A FilePlayer launches the engine afresh for every move: it writes the position into the
 * game's folder, waits for the process to exit, a stop or the deadline, and then reads the answer
 * file. An NboardPlayer keeps an NboardEngine, a child fed through two non-blocking pipes, and
 * asks it with the whole game in GGF plus a numbered ping, so only the reply to the current
 * question is taken.
 */
#include "Players.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "Notation.h"
#include "exchange/Exchange.h"
#include "exchange/Files.h"
#include "rules/Board.h"

namespace {

// With no log (a negative descriptor) the text is dropped, and a failed or short write is ignored.
void Note(int fd, const std::string& text)
{
    if (fd >= 0)
        (void)!write(fd, text.data(), text.size());
}

// The window's protocol: the engine is started for every move in its own
// folder, reads "tavlon.in" with its own discs as "1", writes "tavlon.out".
class FilePlayer : public Player {
public:
    explicit FilePlayer(const EngineEntry& engine)
        : engine_(engine)
    { }

    void BeginGame(const GameSeat& seat) override { seat_ = seat; }
    void EndGame() override { }

    // The board is copied so SwapColours can change it for a White mover without touching the
    // caller's board; the history is unused. A failed position write is only logged, and the
    // engine still runs. The clock starts before the launch, so start-up counts toward the move's
    // seconds.
    TurnAnswer Play(const int* board, int colour, const std::vector<MoveRecord>&) override
    {
        int seen[64];
        std::memcpy(seen, board, sizeof seen);
        if (colour == White)
            SwapColours(seen);
        const std::string position = seat_.folder + "/" + PositionFile;
        if (!WriteWholeFile(position.c_str(), BoardRows(seen)))
            Note(seat_.logFd, "tavlon-match: cannot write " + position + ": " + std::strerror(errno) + "\n");
        const Clock::time_point start = Clock::now();
        TurnAnswer turn = Run(start);
        turn.seconds = SecondsSince(start);
        // Only an engine that exited in time, or failed to start, has its answer file read; for a
        // killed or stopped engine the kind alone tells the caller what happened.
        if (turn.kind == TurnAnswer::Kind::Answered)
            turn.answer = ReadAnswer((seat_.folder + "/" + AnswerFile).c_str());
        return turn;
    }

private:
    // Both output streams go to the game log, and the box applies only when the entry asks for it.
    // The wait ends when the process exits, the stop descriptor becomes readable, or the deadline
    // passes. Only an exit with a successful reap counts as answered. Any other wake kills the
    // process and is reported as Stopped when the game was abandoned, otherwise as OnTime.
    TurnAnswer Run(Clock::time_point start)
    {
        std::string error;
        LaunchOptions launch;
        launch.directory = seat_.folder;
        launch.outputFd = seat_.logFd;
        launch.errorFd = seat_.logFd;
        if (engine_.sandbox) {
            launch.box = engine_.box;
            launch.boxProgram = engine_.boxProgram;
        }
        auto process = EngineProcess::Start(engine_.words, launch, error);
        if (!process) {
            // As in the window: the answer file is judged all the same.
            Note(seat_.logFd, "tavlon-match: " + error + "\n");
            // The default TurnAnswer is Answered, so Play goes on to read whatever answer file is
            // there.
            return {};
        }
        const Deadline deadline = MoveDeadline(start, engine_.st, engine_.timemarginMs);
        const Woken woken = WaitFor(process->PidFd(), POLLIN, seat_.stopFd, deadline);
        TurnAnswer turn;
        if (woken == Woken::Ready && process->Reap()) {
            // A boxed engine that exited in time may still have broken a limit, and that limit's
            // name is returned with the answer.
            if (engine_.sandbox)
                turn.broken = BrokenLimit(engine_.box, process->Status(), process->Usage());
        } else {
            process->Kill();
            turn.kind = woken == Woken::Stopped ? TurnAnswer::Kind::Stopped : TurnAnswer::Kind::OnTime;
        }
        turn.usage = process->Usage();
        return turn;
    }

    EngineEntry engine_;
    GameSeat seat_;
};

class NboardPlayer : public Player {
public:
    // Box limits reach the engine only when the entry is sandboxed.
    explicit NboardPlayer(const EngineEntry& engine)
        : engine_(engine)
        , nboard_(
              engine.words, engine.depth, engine.sandbox ? std::optional(engine.box) : std::nullopt, engine.boxProgram)
    { }

    void BeginGame(const GameSeat& seat) override { seat_ = seat; }

    // With restart set, each game ends the process and the next move starts a new one; otherwise
    // one process serves game after game.
    void EndGame() override
    {
        if (engine_.restart)
            nboard_.Stop();
    }

    // The engine is started lazily, on the first move after any stop. It is sent the standard
    // start with Black to move and the full history, not the current board, so colour is unused.
    // The clock is the move limit times the mover's remaining moves, rounded up. With 10 s a move
    // and 59 empty squares, (59 + 1) / 2 = 30 moves give 300 s, sent as TI[5:00]. A limit of 0
    // sends no clock.
    TurnAnswer Play(const int* board, int colour, const std::vector<MoveRecord>& history) override
    {
        std::string error;
        if (!nboard_.Running() && !nboard_.Start(seat_.logFd, error, seat_.folder)) {
            Note(seat_.logFd, "tavlon-match: " + error + "\n");
            return { TurnAnswer::Kind::EngineEnded, AnswerUnreadable };
        }
        int start[64];
        SetInitialPosition(start);
        GgfPosition position { seat_.black, seat_.white, start, Black, history, 0 };
        position.secondsLeft = engine_.st * ((CountEmpty(board) + 1) / 2);
        (void)colour;
        TurnAnswer turn = nboard_.Ask(GgfGame(position), engine_.st, engine_.timemarginMs, seat_.stopFd);
        // A stopped or ended engine is started afresh for the next game.
        if (turn.kind != TurnAnswer::Kind::Answered) {
            // Any failed question stops the process, so a late answer can never reach the next
            // question. When the engine ended, its broken box limit, if any, is kept.
            nboard_.Stop();
            if (turn.kind == TurnAnswer::Kind::EngineEnded)
                turn.broken = nboard_.Broken();
        }
        return turn;
    }

private:
    static int CountEmpty(const int* board)
    {
        int empty = 0;
        for (int square = 0; square < 64; ++square)
            empty += board[square] == Empty;
        return empty;
    }

    EngineEntry engine_;
    NboardEngine nboard_;
    GameSeat seat_;
};

} // namespace

// Any protocol other than NBoard uses the file protocol.
std::unique_ptr<Player> MakePlayer(const EngineEntry& engine)
{
    if (engine.proto == Protocol::Nboard)
        return std::make_unique<NboardPlayer>(engine);
    return std::make_unique<FilePlayer>(engine);
}

// Only a line starting with "===" and holding a token after the blanks is read. The token ends at
// a blank or '/', so "=== F5/12.5" yields the token F5. "PA" in any letter case is a pass (0). A
// token for which ParseSquareName gives 0 becomes AnswerNotNumber, and a bare "===" becomes
// AnswerEmpty.
int ParseNboardMove(const std::string& line)
{
    size_t at = line.find_first_not_of(" \t", 3);
    if (line.compare(0, 3, "===") != 0 || at == std::string::npos)
        return AnswerEmpty;
    const size_t end = line.find_first_of(" \t/", at);
    const std::string move = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (move == "PA" || move == "pa" || move == "Pa" || move == "pA")
        return 0;
    const int square = ParseSquareName(move);
    return square == 0 ? AnswerNotNumber : square;
}

NboardEngine::NboardEngine(
    std::vector<std::string> words, int depth, std::optional<BoxLimits> box, std::string boxProgram)
    : words_(std::move(words))
    , depth_(depth)
    , box_(std::move(box))
    , boxProgram_(std::move(boxProgram))
{ }

NboardEngine::~NboardEngine()
{
    Stop();
}

// The parent closes the child's pipe ends at once, so the engine's exit shows up as end of file on
// output_. Only a boxed engine gets the game folder as its working directory. Both kept ends are
// made non-blocking, because Send and ReadLine wait with poll against a deadline instead. The
// handshake gets ten seconds and no stop descriptor.
bool NboardEngine::Start(int logFd, std::string& error, const std::string& folder)
{
    broken_.clear();
    int toEngine[2], fromEngine[2];
    if (pipe2(toEngine, O_CLOEXEC) != 0)
        return (error = std::strerror(errno)), false;
    if (pipe2(fromEngine, O_CLOEXEC) != 0) {
        close(toEngine[0]);
        close(toEngine[1]);
        return (error = std::strerror(errno)), false;
    }
    LaunchOptions launch;
    launch.inputFd = toEngine[0];
    launch.outputFd = fromEngine[1];
    launch.errorFd = logFd;
    if (box_) {
        launch.box = box_;
        launch.boxProgram = boxProgram_;
        launch.directory = folder;
    }
    process_ = EngineProcess::Start(words_, launch, error);
    close(toEngine[0]);
    close(fromEngine[1]);
    input_ = toEngine[1];
    output_ = fromEngine[0];
    fcntl(input_, F_SETFL, O_NONBLOCK);
    fcntl(output_, F_SETFL, O_NONBLOCK);
    pending_.clear();
    // A failed launch still goes through Stop, which closes the pipe ends just kept.
    if (!process_) {
        Stop();
        return false;
    }
    const Deadline soon = Clock::now() + std::chrono::seconds(10);
    return Send("nboard 2", -1, soon) && Send("set depth " + std::to_string(depth_), -1, soon);
}

// With no process running, this only closes any open pipe ends and sets both to -1, so it can be
// called repeatedly.
void NboardEngine::Stop()
{
    if (process_) {
        // A polite word first, a moment to go by itself; then the engine
        // and all it started are stopped regardless.
        Send("quit", -1, Clock::now() + std::chrono::milliseconds(50));
        // Closing the input gives the engine end of file, one more cue to quit before the 200 ms
        // wait on its process descriptor.
        close(input_);
        input_ = -1;
        if (process_->PidFd() >= 0)
            WaitFor(process_->PidFd(), POLLIN, -1, Clock::now() + std::chrono::milliseconds(200));
        process_->Kill();
        if (box_)
            broken_ = BrokenLimit(*box_, process_->Status(), process_->Usage());
        process_.reset();
    }
    for (int* fd : { &input_, &output_ }) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

// Partial writes resume where they stopped. A full pipe waits for room until the deadline or a
// stop. Any other write error returns false, including a write to an input already closed to -1.
bool NboardEngine::Send(const std::string& line, int stopFd, const Deadline& deadline)
{
    const std::string text = line + "\n";
    for (size_t sent = 0; sent < text.size();) {
        const ssize_t n = write(input_, text.data() + sent, text.size() - sent);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (WaitFor(input_, POLLOUT, stopFd, deadline) != Woken::Ready)
            return false;
    }
    return true;
}

// pending_ holds bytes already read but not yet returned, across calls. When no full line is
// buffered, up to 4096 bytes are read, and end of file means the engine ended. Otherwise it waits
// on both the output and the process's exit. A stop maps to Stopped and the deadline to OnTime.
bool NboardEngine::ReadLine(std::string& line, int stopFd, const Deadline& deadline, TurnAnswer::Kind& failure)
{
    for (;;) {
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        char buffer[4096];
        const ssize_t n = read(output_, buffer, sizeof buffer);
        if (n > 0) {
            pending_.append(buffer, size_t(n));
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            failure = TurnAnswer::Kind::EngineEnded;
            return false;
        }
        int which = -1;
        const Woken woken = WaitForEither(output_, process_->PidFd(), POLLIN, stopFd, deadline, which);
        if (woken != Woken::Ready) {
            failure = woken == Woken::Stopped ? TurnAnswer::Kind::Stopped : TurnAnswer::Kind::OnTime;
            return false;
        }
        // An engine that ended may still have left its last lines.
        if (which != output_) {
            // The exit woke the wait before the output did. One more read collects the last
            // output, and only an empty one counts as the engine's end.
            const ssize_t last = read(output_, buffer, sizeof buffer);
            if (last <= 0) {
                failure = TurnAnswer::Kind::EngineEnded;
                return false;
            }
            pending_.append(buffer, size_t(last));
        }
    }
}

// The ping number rises with every question, and the ping is sent before go. The engine's matching
// pong therefore comes ahead of this move, and every line up to it is dropped. After that, the
// first "===" line is the answer, timed from before the first send. When ReadLine fails it has
// already set the kind, and the answer becomes AnswerUnreadable.
TurnAnswer NboardEngine::Ask(const std::string& ggf, double limitSeconds, int marginMs, int stopFd)
{
    const Clock::time_point start = Clock::now();
    const Deadline deadline = MoveDeadline(start, limitSeconds, marginMs);
    TurnAnswer turn;
    const int ping = ++pings_;
    if (!Send("set game " + ggf, stopFd, deadline) || !Send("ping " + std::to_string(ping), stopFd, deadline)
        || !Send("go", stopFd, deadline)) {
        // Any failed send, even one cut short by the deadline or a stop, is reported as
        // EngineEnded.
        turn.kind = TurnAnswer::Kind::EngineEnded;
        turn.answer = AnswerUnreadable;
        return turn;
    }
    // Lines before the pong belong to an earlier question.
    bool synchronised = false;
    std::string line;
    while (ReadLine(line, stopFd, deadline, turn.kind)) {
        if (!synchronised) {
            synchronised = line == "pong " + std::to_string(ping);
            continue;
        }
        if (line.compare(0, 3, "===") == 0) {
            turn.answer = ParseNboardMove(line);
            turn.seconds = SecondsSince(start);
            return turn;
        }
    }
    turn.answer = AnswerUnreadable;
    turn.seconds = SecondsSince(start);
    return turn;
}

// At most 256 bytes are read. CR and LF are skipped, and each '.', '1' or '0' fills the next
// square as Empty, Black or White. Any other character, or a 65th cell, fails at once, and fewer
// than 64 cells fail at the end. In both cases board may be partly written.
bool ReadPositionFile(const char* path, int* board)
{
    std::FILE* file = OpenWithoutWaiting(path, "rb");
    if (!file)
        return false;
    char bytes[256];
    const size_t size = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    int square = 0;
    for (size_t at = 0; at < size; ++at) {
        const char c = bytes[at];
        if (c == '\r' || c == '\n')
            continue;
        if (square == 64 || (c != '.' && c != '0' && c != '1'))
            return false;
        board[square++] = c == '.' ? Empty : c == '1' ? Black : White;
    }
    return square == 64;
}
