#pragma once

#include <memory>
#include <string>

class QSocketNotifier;
class QTimer;

// A program started from a command line, with no shell in between. The
// command is split into words with the usual quoting; a bare program name is
// looked for first in the working directory, then on PATH. The program gets
// this process's working directory and environment, standard input from
// /dev/null, this process's standard output and error, and no other open file.
class TProcess {
public:
    // Null, with the reason in error, when the program cannot be started.
    static std::unique_ptr<TProcess> Start(const std::string& commandLine, std::string& error);

    // A process still running when its TProcess goes is left running; it is
    // reaped later if it ends while this process lives.
    ~TProcess();
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;

    int Pid() const { return pid_; }
    // True once the process has ended; it is reaped then. While it runs, its
    // end wakes the message loop, so a wait on messages sees it at once.
    bool Ended();

private:
    TProcess(int pid, int pidFd);
    int pid_;
    int pidFd_;
    bool ended_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QTimer> poller_;
};
