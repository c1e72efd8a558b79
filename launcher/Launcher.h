#pragma once

#include <memory>
#include <string>
#include <vector>

// Splits a command line into words, with no shell in between: blanks separate
// words, a pair of double quotes groups blanks into a word, and three double
// quotes in a row stand for one literal double quote.
std::vector<std::string> SplitCommand(const std::string& commandLine);

// Where a program named in a command is: a name with a slash is a path; a bare
// name is looked for first in the directory given, then on PATH. Empty, with
// the reason in error, when there is no executable file there.
std::string FindProgram(const std::string& program, const std::string& directory, std::string& error);

struct LaunchOptions {
    // The engine's working directory; empty means this process's own.
    std::string directory;
    // Where the engine's standard input comes from; -1 is /dev/null.
    int inputFd = -1;
    // Where the engine's standard output and error go; -1 shares this
    // process's own.
    int outputFd = -1;
    int errorFd = -1;
};

// An engine program started in a session of its own, with standard input as
// the options say, this process's environment, and no other open file.
class EngineProcess {
public:
    // Null, with the reason in error, when the program cannot be started.
    static std::unique_ptr<EngineProcess> Start(
        const std::vector<std::string>& words, const LaunchOptions& options, std::string& error);
    static std::unique_ptr<EngineProcess> StartCommand(
        const std::string& commandLine, const LaunchOptions& options, std::string& error);

    // A process still running when its EngineProcess goes is left running; it
    // is reaped later if it ends while this process lives.
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    // Readable once the process has ended, for an event loop to wait on; -1
    // on kernels without pidfds.
    int PidFd() const { return pidFd_; }
    // Reaps the process if it has ended; true from then on. Never blocks.
    bool Reap();
    // Waits up to timeoutMs (forever when negative); true once ended.
    bool Wait(int timeoutMs);
    // Kills the process and its process group, then reaps it.
    void Kill();
    // The exit status as waitpid gave it, once reaped.
    int Status() const { return status_; }

private:
    EngineProcess(int pid, int pidFd);
    int pid_;
    int pidFd_;
    bool ended_ = false;
    int status_ = 0;
};
