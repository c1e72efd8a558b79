#include "Launcher.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Children given up on while still running; reaped whenever one ends.
std::vector<int>& Abandoned()
{
    static std::vector<int> pids;
    return pids;
}

void ReapAbandoned()
{
    std::erase_if(Abandoned(), [](int pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsExecutableFile(const std::string& path)
{
    struct stat info { };
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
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
        if (!folder.empty() && IsExecutableFile(folder + "/" + program))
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
        if (IsExecutableFile(program))
            return program;
    } else {
        if (IsExecutableFile(InDirectory(directory, program)))
            return InDirectory(directory, program);
        if (std::string found = OnPath(program); !found.empty())
            return found;
    }
    error = "no executable program \"" + program + "\" found";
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
        error = "the command line is empty";
        return nullptr;
    }
    std::string path = FindProgram(words.front(), ".", error);
    if (path.empty())
        return nullptr;
    if (!options.directory.empty())
        path = Absolute(path);

    std::vector<std::string> arguments = words;
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.inputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.inputFd, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.outputFd, STDOUT_FILENO);
    if (options.errorFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.errorFd, STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (!options.directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own: a signal the engine sends to its group reaches
    // only what it started.
    // Every signal as a new program expects it: what the referee ignores or
    // holds back is no business of the engine's.
    sigset_t signals;
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        error = "cannot start \"" + path + "\": " + std::strerror(failed);
        return nullptr;
    }
    return std::unique_ptr<EngineProcess>(new EngineProcess(pid, OpenPidFd(pid)));
}

EngineProcess::EngineProcess(int pid, int pidFd)
    : pid_(pid)
    , pidFd_(pidFd)
{ }

EngineProcess::~EngineProcess()
{
    if (pidFd_ >= 0)
        close(pidFd_);
    if (!Reap())
        Abandoned().push_back(pid_);
}

bool EngineProcess::Reap()
{
    if (ended_)
        return true;
    if (waitpid(pid_, &status_, WNOHANG) == 0)
        return false;
    ended_ = true;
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

void EngineProcess::Kill()
{
    if (ended_)
        return;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) { }
    ended_ = true;
}
