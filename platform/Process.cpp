/*
 * Starts a program without a shell and tracks whether it has ended. Start splits and locates the
 * command, spawns it with posix_spawn and wraps the pid in a TProcess. That TProcess holds a pidfd
 * when the kernel gives one, so the child's end wakes the Qt loop, and a 100 ms timer otherwise.
 * Ended reaps the child with a non-blocking waitpid. A TProcess destroyed before its child ends
 * puts the pid on a static list, which the next Start reaps.
 */
#include "Process.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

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
    auto& pids = Abandoned();
    // A pid leaves the list once waitpid returns anything but 0, including -1 for a pid that is no
    // longer a child; 0 means still running, so it stays.
    std::erase_if(pids, [](int pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

bool IsExecutableFile(const std::string& path)
{
    struct stat info { };
    // S_ISREG refuses a directory even when its execute bit is set.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A name with a slash is a path; a bare name is looked for in the working
// directory first, then on PATH.
std::string Locate(const std::string& program, std::string& error)
{
    if (program.find('/') != std::string::npos) {
        if (IsExecutableFile(program))
            return program;
    } else {
        if (IsExecutableFile("./" + program))
            return "./" + program;
        const QString found = QStandardPaths::findExecutable(QString::fromStdString(program));
        if (!found.isEmpty())
            return found.toStdString();
    }
    error = "no executable program \"" + program + "\" found";
    return {};
}

int OpenPidFd(int pid)
{
#ifdef SYS_pidfd_open
    // The call returns -1 on failure as well, which sends the constructor to the polling timer.
    return int(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

} // namespace

std::unique_ptr<TProcess> TProcess::Start(const std::string& commandLine, std::string& error)
{
    ReapAbandoned();
    const QStringList words = QProcess::splitCommand(QString::fromStdString(commandLine));
    if (words.isEmpty()) {
        error = "the command line is empty";
        return nullptr;
    }
    const std::string path = Locate(words.first().toStdString(), error);
    if (path.empty())
        return nullptr;

    std::vector<std::string> arguments;
    for (const QString& word : words)
        arguments.push_back(word.toStdString());
    std::vector<char*> argv;
    // argv points into the strings held by arguments, so arguments must outlive the posix_spawn
    // call.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Every descriptor above standard error is closed in the child, so it inherits only the three
    // standard ones.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        // posix_spawn returns the error number instead of setting errno, so that number goes
        // straight to strerror.
        error = "cannot start \"" + path + "\": " + std::strerror(failed);
        return nullptr;
    }
    return std::unique_ptr<TProcess>(new TProcess(pid, OpenPidFd(pid)));
}

// The pidfd becomes readable when the process ends, which wakes the message
// loop at once. Without pidfds the loop is woken every 100 ms to look.
TProcess::TProcess(int pid, int pidFd)
    : pid_(pid)
    , pidFd_(pidFd)
{
    if (pidFd_ >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(pidFd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Ended(); });
    } else {
        poller_ = std::make_unique<QTimer>();
        poller_->start(100);
    }
}

TProcess::~TProcess()
{
    notifier_.reset();
    poller_.reset();
    if (pidFd_ >= 0)
        close(pidFd_);
    // Ended runs after the notifier is gone, so it reaps without touching it; a child still
    // running is left to ReapAbandoned.
    if (!Ended())
        Abandoned().push_back(pid_);
}

bool TProcess::Ended()
{
    if (ended_)
        return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == 0)
        return false;
    ended_ = true;
    if (notifier_)
        notifier_->setEnabled(false);
    return true;
}
