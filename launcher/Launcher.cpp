#include "Launcher.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Keepers given up on while still stopping what their engine left; reaped
// whenever another engine starts.
std::mutex abandonedLock;
std::vector<int> abandoned;

void ReapAbandoned()
{
    std::lock_guard lock(abandonedLock);
    std::erase_if(abandoned, [](int pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

void Abandon(int pid)
{
    std::lock_guard lock(abandonedLock);
    abandoned.push_back(pid);
}

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Why a path is no program to run; empty when it is one.
std::string WhyNotRunnable(const std::string& path)
{
    struct stat info { };
    if (stat(path.c_str(), &info) != 0)
        return "no such program";
    if (S_ISDIR(info.st_mode))
        return "it is a folder";
    if (!S_ISREG(info.st_mode))
        return "not a program file";
    if (access(path.c_str(), X_OK) != 0)
        return "not executable";
    return {};
}

std::string InDirectory(const std::string& directory, const std::string& name)
{
    return (directory.empty() ? "." : directory) + "/" + name;
}

std::string OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "";
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string folder = list.substr(start, end - start);
        if (!folder.empty() && WhyNotRunnable(folder + "/" + program).empty())
            return folder + "/" + program;
        start = end + 1;
    }
    return {};
}

std::string Absolute(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    char here[PATH_MAX];
    return getcwd(here, sizeof here) ? std::string(here) + "/" + path : path;
}

int OpenPidFd(int pid)
{
#ifdef SYS_pidfd_open
    return int(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Why the program found could not be started, from the error of exec.
std::string StartFailure(int error)
{
    switch (error) {
    case ENOENT: return "its interpreter was not found";
    case EACCES: return "not executable";
    case ENOEXEC: return "not a program (no #! line)";
    case EISDIR: return "it is a folder";
    case E2BIG: return "the argument list is too long";
    default: return std::strerror(error);
    }
}

std::string CannotRun(const std::string& program, const std::string& reason)
{
    return "Cannot run \"" + program + "\": " + reason;
}

// What a keeper tells its EngineProcess: first whether the engine started (0
// or the error of exec), at the end how the engine ended.
struct Ending {
    int status = 0;
    int byItself = 0;
    EngineUsage usage;
};

bool Send(int fd, const void* bytes, size_t size)
{
    return send(fd, bytes, size, MSG_NOSIGNAL) == ssize_t(size);
}

bool Receive(int fd, void* bytes, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, static_cast<char*>(bytes) + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

// Everything the keeper needs, made before the fork: the child of a process
// that may have other threads makes only async-signal-safe calls.
struct KeeperPlan {
    const char* path;
    char* const* argv;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    // Become the keeper's 0, 1, 2 (and so the engine's) and 3.
    int fds[4];
};

constexpr int ControlFd = 3;

// "/proc/<pid>/task/<pid>/children", written without the C library's
// formatting, which may take locks.
void ChildrenListPath(char* path)
{
    char digits[16];
    int count = 0;
    for (unsigned pid = unsigned(getpid()); pid > 0 || count == 0; pid /= 10)
        digits[count++] = char('0' + pid % 10);
    char* at = path;
    auto put = [&at](const char* text) {
        while (*text)
            *at++ = *text++;
    };
    put("/proc/");
    for (int i = count; i > 0; --i)
        *at++ = digits[i - 1];
    put("/task/");
    for (int i = count; i > 0; --i)
        *at++ = digits[i - 1];
    put("/children");
    *at = '\0';
}

// Kills every child of the keeper: the engine, and whatever the engine left
// that came to the keeper as their subreaper. False when the list cannot be
// read; the engine's own process group is killed then.
bool KillChildren(int engine)
{
    char path[64];
    ChildrenListPath(path);
    const int list = open(path, O_RDONLY | O_CLOEXEC);
    if (list < 0) {
        kill(-engine, SIGKILL);
        return false;
    }
    char buffer[512];
    long pid = 0;
    for (ssize_t n; (n = read(list, buffer, sizeof buffer)) > 0;) {
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] >= '0' && buffer[i] <= '9') {
                pid = pid * 10 + (buffer[i] - '0');
            } else if (pid > 0) {
                kill(pid_t(pid), SIGKILL);
                pid = 0;
            }
        }
    }
    if (pid > 0)
        kill(pid_t(pid), SIGKILL);
    close(list);
    return true;
}

void Drain(int signals)
{
    signalfd_siginfo info;
    while (read(signals, &info, sizeof info) > 0) { }
}

// Waits until the engine ends or the EngineProcess lets go of the keeper
// (Kill, its destructor, or its process gone). Orphans that end meanwhile are
// reaped as they come. True when the engine ended on its own.
bool AwaitEngine(int engine, int signals, int& status)
{
    for (;;) {
        for (int child, got; (child = waitpid(-1, &got, WNOHANG)) > 0;) {
            if (child == engine) {
                status = got;
                return true;
            }
        }
        pollfd wanted[2] = { { signals, POLLIN, 0 }, { ControlFd, POLLIN, 0 } };
        if (poll(wanted, 2, -1) < 0)
            continue;
        if (wanted[1].revents != 0)
            return false;
        Drain(signals);
    }
}

// Kills the keeper's children until none is left: killing one hands its own
// children to the keeper, so each round finds what the last one uncovered.
void StopEverything(int engine, int signals, int& status)
{
    for (;;) {
        KillChildren(engine);
        for (int child, got; (child = waitpid(-1, &got, WNOHANG)) != 0;) {
            if (child < 0)
                return;
            if (child == engine)
                status = got;
        }
        pollfd wanted { signals, POLLIN, 0 };
        poll(&wanted, 1, 100);
        Drain(signals);
    }
}

// Moves the plan's descriptors to 0 to 3 and closes every other one, so that
// the keeper holds nothing of its parent's: no window connection, no pipe
// someone reads to its end.
bool ArrangeDescriptors(const int (&fds)[4])
{
    int moved[4];
    for (int i = 0; i < 4; ++i)
        if ((moved[i] = fcntl(fds[i], F_DUPFD, 4)) < 0)
            return false;
    for (int i = 0; i < 4; ++i)
        if (dup2(moved[i], i) < 0)
            return false;
    return close_range(4, ~0U, 0) == 0;
}

[[noreturn]] void RunKeeper(KeeperPlan& plan)
{
    int started = 0;
    if (!ArrangeDescriptors(plan.fds)) {
        started = errno;
        Send(plan.fds[3], &started, sizeof started);
        _exit(1);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    prctl(PR_SET_NAME, "engine-keeper");
    // Every signal stays blocked, as the parent left them for the fork; only
    // a child's end is looked at.
    sigset_t childEnded;
    sigemptyset(&childEnded);
    sigaddset(&childEnded, SIGCHLD);
    const int signals = signalfd(-1, &childEnded, SFD_CLOEXEC | SFD_NONBLOCK);
    pid_t engine = 0;
    started
        = signals < 0 ? errno : posix_spawn(&engine, plan.path, &plan.actions, &plan.attributes, plan.argv, environ);
    Send(ControlFd, &started, sizeof started);
    if (started != 0)
        _exit(1);
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    close(STDERR_FILENO);
    Ending ending;
    ending.byItself = AwaitEngine(engine, signals, ending.status);
    StopEverything(engine, signals, ending.status);
    // Everything the keeper reaped: the engine and all it left behind.
    rusage used {};
    getrusage(RUSAGE_CHILDREN, &used);
    ending.usage.cpuMicroseconds = (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * int64_t(1000000)
        + used.ru_utime.tv_usec + used.ru_stime.tv_usec;
    ending.usage.peakKiB = used.ru_maxrss;
    Send(ControlFd, &ending, sizeof ending);
    _exit(0);
}

// The engine's own attributes: a session of its own, no blocked signals, every
// signal handled the default way, no descriptor but 0, 1 and 2.
void PlanEngine(KeeperPlan& plan, const std::string& directory)
{
    posix_spawn_file_actions_init(&plan.actions);
    posix_spawn_file_actions_addclosefrom_np(&plan.actions, STDERR_FILENO + 1);
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&plan.actions, directory.c_str());
    posix_spawnattr_init(&plan.attributes);
    posix_spawnattr_setflags(&plan.attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&plan.attributes, &none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&plan.attributes, &all);
}

// This process's own output while it is a terminal, otherwise /dev/null.
int OutputFor(int given, int own, int null)
{
    if (given >= 0)
        return given;
    return isatty(own) ? own : null;
}

// Forks the keeper; its pid, or -1 with errno set.
int ForkKeeper(KeeperPlan& plan)
{
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t keeper = fork();
    if (keeper == 0)
        RunKeeper(plan);
    const int error = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return keeper;
}

} // namespace

std::vector<std::string> SplitCommand(const std::string& commandLine)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    int quotes = 0;
    for (const char c : commandLine) {
        if (c == '"') {
            if (++quotes == 3) {
                quotes = 0;
                word += c;
            }
            continue;
        }
        if (quotes == 1)
            quoted = !quoted;
        quotes = 0;
        if (!quoted && IsWhiteSpace(c)) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

std::string FindProgram(const std::string& program, const std::string& directory, std::string& error)
{
    if (program.find('/') != std::string::npos) {
        error = WhyNotRunnable(program);
        return error.empty() ? program : std::string();
    }
    const std::string here = InDirectory(directory, program);
    error = WhyNotRunnable(here);
    if (error.empty())
        return here;
    if (std::string found = OnPath(program); !found.empty()) {
        error.clear();
        return found;
    }
    return {};
}

std::unique_ptr<EngineProcess> EngineProcess::StartCommand(
    const std::string& commandLine, const LaunchOptions& options, std::string& error)
{
    return Start(SplitCommand(commandLine), options, error);
}

std::unique_ptr<EngineProcess> EngineProcess::Start(
    const std::vector<std::string>& words, const LaunchOptions& options, std::string& error)
{
    ReapAbandoned();
    if (words.empty()) {
        error = CannotRun("", "the command is empty");
        return nullptr;
    }
    std::string reason;
    std::string path = FindProgram(words.front(), ".", reason);
    if (path.empty()) {
        error = CannotRun(words.front(), reason);
        return nullptr;
    }
    if (!options.directory.empty() || options.box)
        path = Absolute(path);

    std::vector<std::string> arguments = words;
    if (options.box) {
        const std::string box = options.boxProgram.empty() ? FindBoxProgram(reason) : options.boxProgram;
        if (box.empty()) {
            error = CannotRun(words.front(), reason);
            return nullptr;
        }
        arguments = BoxedCommand(box, *options.box, path, words);
        path = box;
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int control[2];
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) != 0) {
        error = CannotRun(words.front(), std::strerror(errno));
        if (null >= 0)
            close(null);
        return nullptr;
    }
    KeeperPlan plan { path.c_str(), argv.data(), {}, {},
        { options.inputFd >= 0 ? options.inputFd : null, OutputFor(options.outputFd, STDOUT_FILENO, null), OutputFor(options.errorFd, STDERR_FILENO, null),
            control[1] } };
    PlanEngine(plan, options.directory);
    const int keeper = ForkKeeper(plan);
    const int forkError = errno;
    posix_spawnattr_destroy(&plan.attributes);
    posix_spawn_file_actions_destroy(&plan.actions);
    close(control[1]);
    close(null);
    int started = forkError;
    if (keeper > 0 && !Receive(control[0], &started, sizeof started))
        started = ECHILD;
    if (started != 0) {
        error = CannotRun(words.front(), StartFailure(started));
        close(control[0]);
        if (keeper > 0)
            while (waitpid(keeper, nullptr, 0) < 0 && errno == EINTR) { }
        return nullptr;
    }
    return std::unique_ptr<EngineProcess>(new EngineProcess(keeper, OpenPidFd(keeper), control[0]));
}

EngineProcess::EngineProcess(int keeper, int pidFd, int control)
    : keeper_(keeper)
    , pidFd_(pidFd)
    , control_(control)
{ }

EngineProcess::~EngineProcess()
{
    Kill();
    if (!ended_)
        Abandon(keeper_);
    if (pidFd_ >= 0)
        close(pidFd_);
    close(control_);
}

// The keeper's last word is in the socket before it ends; without it (the
// keeper was killed), the keeper's own status stands for the engine's.
void EngineProcess::Collect(int keeperStatus)
{
    Ending ending;
    if (Receive(control_, &ending, sizeof ending)) {
        status_ = ending.status;
        endedByItself_ = ending.byItself != 0;
        usage_ = ending.usage;
    } else {
        status_ = keeperStatus;
        endedByItself_ = !stopping_;
    }
    ended_ = true;
}

bool EngineProcess::Reap()
{
    if (ended_)
        return true;
    int status = 0;
    const int reaped = waitpid(keeper_, &status, WNOHANG);
    if (reaped == 0 || (reaped < 0 && errno == EINTR))
        return false;
    Collect(status);
    return true;
}

bool EngineProcess::Wait(int timeoutMs)
{
    if (Reap())
        return true;
    if (pidFd_ < 0) {
        // Without a pidfd, look every few milliseconds.
        for (int waited = 0; timeoutMs < 0 || waited < timeoutMs; waited += 5) {
            usleep(5000);
            if (Reap())
                return true;
        }
        return false;
    }
    pollfd wanted { pidFd_, POLLIN, 0 };
    while (poll(&wanted, 1, timeoutMs) < 0 && errno == EINTR) { }
    return Reap();
}

// Letting go of the keeper's socket is its signal to stop everything.
void EngineProcess::Kill()
{
    if (ended_)
        return;
    stopping_ = true;
    shutdown(control_, SHUT_WR);
    Wait(2000);
}
