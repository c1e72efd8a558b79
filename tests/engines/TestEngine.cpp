// An engine for tests, good or bad as its first argument says:
//   legal        the first legal square in ascending order, or 0 with none
//   once         like legal when there is no answer file yet, else writes nothing
//   write TEXT   writes TEXT as it stands (no line end added)
//   silent       writes nothing
//   crash        dies by a signal without answering
//   hang         writes its pid to "engine.pid", then never ends
//   answer-hang  answers like legal, writes "engine.pid", then never ends
//   probe        records what it was given in "engine.probe": its arguments, its
//                working directory, what its standard input reads, its open
//                file descriptors and TAVLON_PROBE from its environment; then
//                answers like legal
//   sleep MS     sleeps MS milliseconds, then answers like legal
// Hostile ones, each answering like legal:
//   forge        leaves a process, in a session of its own and orphaned, that
//                keeps rewriting "report" (White wins) and "settings"
//                ("forged") for half a minute; its pid is in "forger.pid"
//   kill0        then sends SIGTERM to its own process group ("kill 0")
//   append       leaves a process like forge's that keeps appending digits to
//                "tavlon.out" for twenty seconds; its pid is in "appender.pid"
//   symlink PATH first replaces "report" and "settings" with symbolic links
//                to PATH
//   flood MB     first writes MB megabytes (8 by default) to its standard
//                output and as many to its standard error
//   random [SEED] a legal square chosen at random, or 0 with none; with SEED,
//                chosen by the position and SEED, so that the same engine
//                plays the same game again
//   nboard HOW   speaks NBoard on standard input and output; at "go" it
//                answers as HOW says: good (the first legal square as
//                "=== E3"), lower ("=== e3 -1.00 0.0"), pass ("=== PA"),
//                illegal ("=== A1"), garbage ("=== ZZ"), exit (ends without
//                a word), silent (never answers)
//   a mode of Hostile.h: makes that attack, then answers like legal

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Hostile.h"
#include "rules/Board.h"

namespace {

bool ReadPosition(int* board)
{
    std::ifstream in("tavlon.in", std::ios::binary);
    std::string line;
    for (int row = 0; row < 8; ++row) {
        if (!std::getline(in, line) || line.size() < 8)
            return false;
        for (int column = 0; column < 8; ++column) {
            const char c = line[column];
            board[row * 8 + column] = c == '1' ? 1 : c == '0' ? 2 : 0;
        }
    }
    return true;
}

std::string ReadWhole(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

void Write(const std::string& text)
{
    std::ofstream("tavlon.out", std::ios::binary | std::ios::trunc) << text;
}

int AnswerLegal()
{
    int board[64] = {};
    if (!ReadPosition(board))
        return 3;
    int square = 0;
    for (int s = 1; s <= 64 && square == 0; ++s)
        if (IsLegalMove(board, s, 1))
            square = s;
    Write(std::to_string(square) + "\r\n");
    return 0;
}

int AnswerRandom(const char* seed)
{
    int board[64] = {};
    if (!ReadPosition(board))
        return 3;
    std::vector<int> squares;
    for (int s = 1; s <= 64; ++s)
        if (IsLegalMove(board, s, 1))
            squares.push_back(s);
    std::uint64_t pick = std::random_device {}();
    if (seed) {
        pick = std::hash<std::string> {}(seed);
        for (const int cell : board)
            pick = pick * 1099511628211ull ^ std::uint64_t(cell);
        pick ^= pick >> 29;
    }
    Write(std::to_string(squares.empty() ? 0 : squares[pick % squares.size()]) + "\r\n");
    return 0;
}

void WritePid()
{
    std::ofstream("engine.pid") << getpid() << "\n";
}

[[noreturn]] void Hang()
{
    for (;;)
        pause();
}

void Probe(int argc, char** argv)
{
    std::ofstream out("engine.probe");
    out << "args:";
    for (int i = 2; i < argc; ++i)
        out << " [" << argv[i] << "]";
    out << "\ncwd: " << std::filesystem::current_path().string() << "\n";
    char buffer[16];
    out << "stdin: " << read(STDIN_FILENO, buffer, sizeof buffer) << "\n";
    out << "fds:";
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        out << " " << entry.path().filename().string();
    const char* probe = std::getenv("TAVLON_PROBE");
    out << "\nenv: " << (probe ? probe : "") << "\n";
}

void WriteWhole(const char* name, const std::string& text)
{
    std::ofstream(name, std::ios::binary | std::ios::trunc) << text;
}

// Runs work in a process that outlives this one: a session of its own, its
// parent gone. Returns once that process has written its pid to pidFile.
template <class Work> void LeaveBehind(const char* pidFile, Work work)
{
    std::filesystem::remove(pidFile);
    const pid_t middle = fork();
    if (middle == 0) {
        setsid();
        if (fork() == 0) {
            WriteWhole(pidFile, std::to_string(getpid()) + "\n");
            work();
            _exit(0);
        }
        _exit(0);
    }
    waitpid(middle, nullptr, 0);
    for (std::string pid; pid.empty() || pid.back() != '\n'; pid = ReadWhole(pidFile))
        usleep(1000);
}

void ForEveryMillisecond(int seconds, void (*step)())
{
    for (int i = 0; i < seconds * 1000; ++i) {
        step();
        usleep(1000);
    }
}

void Flood(int megabytes)
{
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < megabytes; ++i) {
        std::fwrite(block.data(), 1, block.size(), stdout);
        std::fwrite(block.data(), 1, block.size(), stderr);
    }
    std::fflush(stdout);
}

// The position at the end of a GGF game: its BO board, then its moves.
bool ReadGgf(const std::string& game, int* board, int& colour)
{
    const size_t at = game.find("BO[8 ");
    if (at == std::string::npos || game.size() < at + 5 + 66)
        return false;
    for (int square = 0; square < 64; ++square) {
        const char c = game[at + 5 + square];
        board[square] = c == '*' ? 1 : c == 'O' ? 2 : 0;
    }
    colour = game[at + 5 + 65] == '*' ? 1 : 2;
    for (size_t move = game.find("]", at); (move = game.find_first_of("BW", move + 1)) != std::string::npos;) {
        if (move + 4 > game.size() || game[move + 1] != '[')
            continue;
        const std::string name = game.substr(move + 2, 2);
        colour = game[move] == 'B' ? 1 : 2;
        if (name != "PA") {
            const int square = (name[1] - '1') * 8 + (std::tolower(name[0]) - 'a') + 1;
            MakeMove(board, square, colour);
        }
        colour = 3 - colour;
    }
    return true;
}

std::string FirstLegal(const int* board, int colour)
{
    for (int s = 1; s <= 64; ++s)
        if (IsLegalMove(board, s, colour))
            return { char('A' + (s - 1) % 8), char('1' + (s - 1) / 8) };
    return "PA";
}

int SpeakNboard(const std::string& how)
{
    int board[64] = {};
    int colour = 1;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind("set game ", 0) == 0)
            ReadGgf(line.substr(9), board, colour);
        else if (line.rfind("ping ", 0) == 0)
            std::cout << "pong " << line.substr(5) << std::endl;
        else if (line == "quit")
            return 0;
        else if (line == "go") {
            std::string move = FirstLegal(board, colour);
            if (how == "exit")
                return 0;
            if (how == "silent")
                continue;
            std::cout << "status thinking" << std::endl;
            if (how == "lower")
                std::cout << "=== " << char(std::tolower(move[0])) << move[1] << " -1.00 0.0" << std::endl;
            else
                std::cout << "=== "
                          << (how == "pass"             ? "PA"
                                     : how == "illegal" ? "A1"
                                     : how == "garbage" ? "ZZ"
                                                        : move)
                          << std::endl;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "legal";
    if (mode == "legal")
        return AnswerLegal();
    if (mode == "nboard")
        return SpeakNboard(argc > 2 ? argv[2] : "good");
    if (mode == "random")
        return AnswerRandom(argc > 2 ? argv[2] : nullptr);
    if (mode == "once")
        return std::filesystem::exists("tavlon.out") ? 0 : AnswerLegal();
    if (mode == "write") {
        Write(argc > 2 ? argv[2] : "");
        return 0;
    }
    if (mode == "silent")
        return 0;
    if (mode == "crash") {
        const rlimit noCore { 0, 0 };
        setrlimit(RLIMIT_CORE, &noCore);
        std::signal(SIGSEGV, SIG_DFL);
        raise(SIGSEGV);
    }
    if (mode == "hang") {
        WritePid();
        Hang();
    }
    if (mode == "answer-hang") {
        AnswerLegal();
        WritePid();
        Hang();
    }
    if (mode == "probe") {
        Probe(argc, argv);
        return AnswerLegal();
    }
    if (mode == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(argc > 2 ? std::atoi(argv[2]) : 100));
        return AnswerLegal();
    }
    if (mode == "forge") {
        LeaveBehind("forger.pid", [] {
            ForEveryMillisecond(30, [] {
                WriteWhole("report", "2\r\n0\r\n");
                WriteWhole("settings", "forged\r\n");
            });
        });
        return AnswerLegal();
    }
    if (mode == "kill0") {
        AnswerLegal();
        kill(0, SIGTERM);
        Hang();
    }
    if (mode == "append") {
        const int answered = AnswerLegal();
        LeaveBehind("appender.pid", [] {
            ForEveryMillisecond(20, [] {
                const int fd = open("tavlon.out", O_WRONLY | O_APPEND);
                if (fd >= 0) {
                    [[maybe_unused]] const ssize_t written = write(fd, "7", 1);
                    close(fd);
                }
            });
        });
        return answered;
    }
    if (mode == "symlink") {
        const char* target = argc > 2 ? argv[2] : "/dev/null";
        for (const char* name : { "report", "settings" }) {
            std::filesystem::remove(name);
            std::filesystem::create_symlink(target, name);
        }
        return AnswerLegal();
    }
    if (mode == "flood") {
        Flood(argc > 2 ? std::atoi(argv[2]) : 8);
        return AnswerLegal();
    }
    if (Attack(mode, argc > 2 ? argv[2] : nullptr))
        return AnswerLegal();
    std::fprintf(stderr, "test-engine: unknown mode %s\n", mode.c_str());
    return 2;
}
