#pragma once

// The box around an untrusted engine: which files it may read and write, no
// network, signals only to its own processes, and limits on what it uses.
// The box is entered by the program tavlon-box, which then runs the engine in
// its own place; the launcher starts tavlon-box instead of the engine when a
// box is asked for.

#include <cstdint>
#include <string>
#include <vector>

struct BoxLimits {
    static constexpr uint64_t Unlimited = UINT64_MAX;
    // mem=: bytes of address space of each process.
    uint64_t memory = uint64_t(1) << 30;
    // cpu=: processor seconds of each process.
    uint64_t cpuSeconds = 10;
    // fsize=: bytes of the largest file it may write.
    uint64_t fileSize = uint64_t(64) << 20;
    // procs=: processes and threads at once.
    uint64_t processes = 32;
    // files=: open files of each process.
    uint64_t openFiles = 64;
    // read=: more folders it may read, besides the system and its program's.
    std::vector<std::string> readable;

    bool operator==(const BoxLimits&) const = default;
};

// Reads one KEY=VALUE word into limits: mem= and fsize= take bytes with an
// optional K, M or G, cpu= seconds, procs= and files= a count, "inf" lifts
// mem=, cpu= and fsize=. False, with the reason, for anything else.
bool ParseBoxLimit(const std::string& word, BoxLimits& limits, std::string& error);
// The words ParseBoxLimit reads back into the same limits.
std::vector<std::string> BoxLimitWords(const BoxLimits& limits);

// What the engine used by the time it ended: its processor time and its peak
// resident memory, with those of the processes it waited for.
struct EngineUsage {
    int64_t cpuMicroseconds = 0;
    int64_t peakKiB = 0;
};

// The named reason when a boxed engine that ended with this wait status broke
// one of its limits: "exceeds CPU time", "exceeds file size" or "exceeds
// memory"; empty otherwise. The kernel tells nobody when an allocation is
// refused for want of address space, so an engine that failed after using at
// least half of mem= is taken to have run out of it.
std::string BrokenLimit(const BoxLimits& limits, int status, const EngineUsage& usage);

// What this machine offers the box.
struct BoxSupport {
    int landlockAbi = 0; // 0 when Landlock is missing or turned off
    bool seccomp = false;
    bool root = false; // the box then gives the engine a user id of its own
    bool userNamespaces = false; // for this user, when not root
};
BoxSupport ProbeBox();
// Empty when the box can be set up; else one line naming what is missing.
std::string BoxMissing(const BoxSupport& support);
// A line for each part of the box saying whether and how it is provided,
// ending with whether the box can be used.
std::string DescribeBox(const BoxSupport& support);

// Puts this process in the box, to run program (a path) next: it may read the
// system, program's folder and limits.readable, read and write beneath the
// current folder, and nothing else; no sockets; it signals only what it starts.
// False, with the reason, when a part cannot be set up; the engine must then
// not be run.
bool EnterBox(const BoxLimits& limits, const std::string& program, std::string& error);

// tavlon-box beside the running program, else on PATH; empty, with the
// reason, when there is none.
std::string FindBoxProgram(std::string& error);
// The command that runs program with the arguments after the first word of
// words in the box: the box program, the limits, "--", then program.
std::vector<std::string> BoxedCommand(const std::string& boxProgram, const BoxLimits& limits,
    const std::string& program, const std::vector<std::string>& words);
