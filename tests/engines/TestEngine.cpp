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

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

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

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "legal";
    if (mode == "legal")
        return AnswerLegal();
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
    std::fprintf(stderr, "test-engine: unknown mode %s\n", mode.c_str());
    return 2;
}
