#pragma once

#include <memory>

class QSocketNotifier;
class QTimer;

// Wakes the application's message loop when a handle becomes readable, such
// as a process's pidfd when the process ends, for as long as it lives. With no
// handle (-1) it wakes the loop every 100 ms instead.
class THandleWatch {
public:
    explicit THandleWatch(int fd);
    ~THandleWatch();
    THandleWatch(const THandleWatch&) = delete;
    THandleWatch& operator=(const THandleWatch&) = delete;

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QTimer> poller_;
};
