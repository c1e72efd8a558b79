/*
 * Sleeps in poll() on up to two engine descriptors plus a stop descriptor. It turns an optional
 * deadline into a poll timeout, recomputed on every retry, and builds move deadlines from time
 * limits.
 */
#include "Wait.h"

#include <algorithm>
#include <cerrno>

#include <poll.h>

namespace {

int MillisecondsLeft(const Deadline& deadline)
{
    // -1 makes poll wait with no timeout.
    if (!deadline)
        return -1;
    // Rounding up keeps poll from waking before the deadline. A deadline already past clamps to 0,
    // which makes poll return at once, and the cap of 2^30 ms keeps the value within int.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 1 << 30));
}

} // namespace

Woken WaitForEither(int first, int second, short events, int stopFd, const Deadline& deadline, int& which)
{
    for (;;) {
        // poll ignores entries with a negative fd, so a stopFd of -1, or the -1 second descriptor
        // that WaitFor passes, is simply skipped.
        pollfd wanted[3] = { { stopFd, POLLIN, 0 }, { first, events, 0 }, { second, events, 0 } };
        const int ready = poll(wanted, 3, MillisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        // Poll errors other than EINTR are reported as TimedOut too.
        if (ready <= 0)
            return Woken::TimedOut;
        // Stop wins over readiness when both happen in the same wake-up.
        if (wanted[0].revents != 0)
            return Woken::Stopped;
        // When both descriptors are ready, first is the one reported.
        which = wanted[1].revents != 0 ? first : second;
        return Woken::Ready;
    }
}

Woken WaitFor(int fd, short events, int stopFd, const Deadline& deadline)
{
    int which = -1;
    return WaitForEither(fd, -1, events, stopFd, deadline, which);
}

Deadline MoveDeadline(Clock::time_point start, double limitSeconds, int marginMs)
{
    // A limit of zero or less means no deadline at all.
    if (limitSeconds <= 0)
        return std::nullopt;
    return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limitSeconds))
        + std::chrono::milliseconds(marginMs);
}

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}
