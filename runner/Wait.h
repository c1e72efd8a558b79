#pragma once

// Waiting on engines without a polling loop: the thread sleeps in poll() until
// the engine acts, the time runs out, or the runner is told to stop.

#include <chrono>
#include <optional>

using Clock = std::chrono::steady_clock;
using Deadline = std::optional<Clock::time_point>; // none: no limit

enum class Woken { Ready, TimedOut, Stopped };

// Waits until fd shows one of events (or an error or hang-up), until the
// deadline, or until stopFd (-1 for none) becomes readable or closes.
Woken WaitFor(int fd, short events, int stopFd, const Deadline& deadline);
// The same for either of two descriptors; which tells the one that woke.
Woken WaitForEither(int first, int second, short events, int stopFd, const Deadline& deadline, int& which);

// The deadline of a move that started at start: limit plus margin, or none.
Deadline MoveDeadline(Clock::time_point start, double limitSeconds, int marginMs);
double SecondsSince(Clock::time_point start);
