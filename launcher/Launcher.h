#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Sandbox.h"

// Splits a command line into words, with no shell in between: blanks separate
// words, a pair of double quotes groups blanks into a word, and three double
// quotes in a row stand for one literal double quote.
std::vector<std::string> SplitCommand(const std::string& commandLine);

// Where a program named in a command is: a name with a slash is a path; a bare
// name is looked for first in the directory given, then on PATH. Empty, with
// the reason in error ("no such program", "it is a folder", ...), when there
// is no executable file there.
std::string FindProgram(const std::string& program, const std::string& directory, std::string& error);

struct LaunchOptions {
    // The engine's working directory; empty means this process's own.
    std::string directory;
    // Where the engine's standard input comes from; -1 is /dev/null.
    int inputFd = -1;
    // Where the engine's standard output and error go. -1: this process's own
    // while it is a terminal, otherwise /dev/null, so that whoever captures
    // this process's output is never held open by an engine.
    int outputFd = -1;
    int errorFd = -1;
    // When set, the engine runs in a box with these limits, entered by the
    // box program (empty: FindBoxProgram) before it runs the engine.
    std::optional<BoxLimits> box = std::nullopt;
    std::string boxProgram = {};
};

// An engine program started in a session of its own, with standard input as
// the options say, this process's environment, and no other open file.
//
// Nothing the engine starts outlives it: the engine runs under a keeper, a
// small process of its own that is the subreaper of everything the engine
// starts. When the engine ends, or is stopped, the keeper kills every process
// the engine left behind, wherever it moved (another group or session, a
// double fork), waits until they are gone, and only then ends itself. So once
// Reap() or Wait() says the engine has ended, or Kill() has returned, no
// process of the engine runs any more and none can touch its files. The keeper
// does the same when this process dies, even by SIGKILL.
//
// Any number of engines may run at once, from any threads (one EngineProcess
// per engine run; an object itself is not for two threads at once). The
// keepers are separate processes, so the caller need not be a subreaper or
// reap anything itself; it must only not reap other people's children with
// waitpid(-1).
//
// What no keeper can stop: a process of the same user that signals the keeper
// or this process by its number, or asks an outside service to start
// something.
class EngineProcess {
public:
    // Null when the program cannot be started, with the reason in error, as a
    // person reads it: Cannot run "1.exe": no such program.
    static std::unique_ptr<EngineProcess> Start(
        const std::vector<std::string>& words, const LaunchOptions& options, std::string& error);
    static std::unique_ptr<EngineProcess> StartCommand(
        const std::string& commandLine, const LaunchOptions& options, std::string& error);

    // Stops the engine and everything it started, as Kill() does.
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    // Readable once the engine and everything it left have gone, for an event
    // loop to wait on; -1 on kernels without pidfds.
    int PidFd() const { return pidFd_; }
    // True once the engine and everything it left have gone. Never blocks.
    bool Reap();
    // Waits up to timeoutMs (forever when negative); true once all have gone.
    bool Wait(int timeoutMs);
    // Stops the engine and everything it started at once, then reaps them.
    // Returns within a couple of seconds even when some process cannot be
    // stopped that fast; its keeper goes on stopping it.
    void Kill();
    // Whether the engine ended on its own rather than being stopped by Kill;
    // once reaped.
    bool EndedByItself() const { return endedByItself_; }
    // The engine's exit status as waitpid gave it, once reaped.
    int Status() const { return status_; }
    // What the engine and everything it started used, once reaped; zero when
    // its keeper was killed before it could tell.
    const EngineUsage& Usage() const { return usage_; }

private:
    EngineProcess(int keeper, int pidFd, int control);
    void Collect(int keeperStatus);
    int keeper_;
    int pidFd_;
    int control_;
    bool ended_ = false;
    bool stopping_ = false;
    bool endedByItself_ = false;
    int status_ = 0;
    EngineUsage usage_;
};
