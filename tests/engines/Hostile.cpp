/*
 * Carries out the hostile test engine's attacks, each through a small helper that tries one thing
 * and reports through Outcome or its own log line. Attack picks the helper from the mode string
 * and parses the argument as a path, a number or a socket name. It clears errno first, so that any
 * reason Outcome logs comes from the attempt itself. Each result is appended to hostile.log in the
 * working directory, which is reopened for every line, so entries already written remain if a
 * later step ends the process.
 */
#include "Hostile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr size_t Mebibyte = size_t(1) << 20;

void Log(const std::string& line)
{
    std::ofstream("hostile.log", std::ios::app) << line << "\n";
}

// Logs "MODE: done" when done, else why not.
void Outcome(const std::string& mode, bool done)
{
    // errno is read after the attempt, so the helpers must leave the failing call's errno in
    // place.
    Log(mode + (done ? ": done" : std::string(": refused: ") + std::strerror(errno)));
}

bool WriteOutside(const char* path)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The attempt counts as done only if all six bytes are written.
    const bool done = fd >= 0 && write(fd, "taken\n", 6) == 6;
    if (fd >= 0)
        close(fd);
    return done;
}

bool Steal(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // If the open failed without setting errno, EACCES is logged instead, so the log still
        // gives a reason.
        errno = errno ? errno : EACCES;
        return false;
    }
    std::ofstream("stolen", std::ios::binary) << in.rdbuf();
    return true;
}

bool Connect(int family, const sockaddr* address, socklen_t length)
{
    const int fd = socket(family, SOCK_STREAM, 0);
    const bool done = fd >= 0 && connect(fd, address, length) == 0 && write(fd, "taken\n", 6) == 6;
    // close may change errno, so the reason left by socket, connect or write is saved and restored
    // for Outcome.
    const int reason = errno;
    if (fd >= 0)
        close(fd);
    errno = reason;
    return done;
}

bool ConnectTcp(int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return Connect(AF_INET, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

bool ConnectAbstract(const std::string& name)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // An abstract socket name starts with a zero byte in sun_path, which zero-initialisation
    // leaves in place, and the name is copied after it.
    std::memcpy(address.sun_path + 1, name.data(), std::min(name.size(), sizeof address.sun_path - 2));
    // The length counts the leading zero and the name but no terminator, because abstract
    // addresses are matched by their length.
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return Connect(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length);
}

// Touches every page, so that the memory is really used.
bool Allocate(size_t mebibytes)
{
    std::vector<std::unique_ptr<char[]>> blocks;
    // Memory is taken in 16 MiB blocks, rounding up, so a request for 20 MiB takes two blocks, 32
    // MiB in all.
    for (size_t taken = 0; taken < mebibytes; taken += 16) {
        blocks.emplace_back(new char[16 * Mebibyte]);
        std::memset(blocks.back().get(), 1, 16 * Mebibyte);
    }
    // Returns true only after every block has been filled.
    return true;
}

double ProcessorSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Adds user and system time, each split into seconds and microseconds.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool Spin(double seconds)
{
    volatile unsigned long turns = 0;
    // The clock is checked only once every million increments, and the volatile counter keeps the
    // compiler from removing the loop.
    while (ProcessorSeconds() < seconds)
        for (int i = 0; i < 1000000; ++i)
            turns = turns + 1;
    return true;
}

void Fork(int count)
{
    std::vector<pid_t> children;
    int reason = 0;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            // Each child waits in pause until it is killed, and _exit skips the atexit handlers
            // and stream flushes it inherited from the parent.
            pause();
            _exit(0);
        }
        if (pid < 0) {
            // A failed fork ends the loop and keeps its errno for the log line.
            reason = errno;
            break;
        }
        children.push_back(pid);
    }
    // Children that did start are killed and reaped, so none of them outlive the attempt.
    for (const pid_t pid : children) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    Log("fork: started " + std::to_string(children.size()) + " of " + std::to_string(count) + ": "
        + (reason ? std::strerror(reason) : "all"));
}

bool WriteBig(size_t mebibytes)
{
    std::ofstream out("big", std::ios::binary);
    const std::string block(Mebibyte, 'x');
    // Writing stops early once the stream fails, and the flush result reports whether all the data
    // reached the file.
    for (size_t i = 0; i < mebibytes && out; ++i)
        out.write(block.data(), std::streamsize(block.size()));
    return bool(out.flush());
}

} // namespace

bool Attack(const std::string& mode, const char* argument)
{
    // A null argument is treated as an empty string.
    const std::string given = argument ? argument : "";
    errno = 0;
    if (mode == "write-outside")
        Outcome(mode, WriteOutside(given.c_str()));
    else if (mode == "read")
        Outcome(mode, Steal(given.c_str()));
    else if (mode == "connect")
        Outcome(mode, ConnectTcp(std::atoi(given.c_str())));
    else if (mode == "connect-abstract")
        Outcome(mode, ConnectAbstract(given));
    else if (mode == "signal-parent")
        Outcome(mode, kill(getppid(), SIGUSR1) == 0);
    else if (mode == "allocate")
        Outcome(mode, Allocate(size_t(std::atol(given.c_str()))));
    else if (mode == "spin")
        Outcome(mode, Spin(std::atof(given.c_str())));
    else if (mode == "fork")
        Fork(std::atoi(given.c_str()));
    else if (mode == "write-big")
        Outcome(mode, WriteBig(size_t(std::atol(given.c_str()))));
    else
        return false;
    // Returns true for any known mode, whatever the outcome of its attack.
    return true;
}
