// The end of a session the person did not choose: a signal, or the display
// going away.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include "Forms.h"

namespace {

// The signal handler only writes to this pipe; the message loop reads it.
int signalPipe[2] = { -1, -1 };

void OnSignal(int signal)
{
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

// The window system calls exit() from the message loop when the display has
// gone. This runs within that exit, on the loop's own thread, with the frames
// of whatever was waiting still below it.
void EndOfProcess()
{
    TApplication& application = *Application;
    const QCoreApplication* app = QCoreApplication::instance();
    if (!application.running_ || !application.OnDisplayLost || !app || QThread::currentThread() != app->thread())
        return;
    application.running_ = false;
    const int status = application.OnDisplayLost();
    std::fflush(nullptr);
    _exit(status);
}

void TApplication::CloseOnEndOfSession()
{
    if (signalPipe[0] >= 0 || pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [this] {
        char bytes[64];
        while (read(signalPipe[0], bytes, sizeof bytes) > 0) { }
        if (mainForm_)
            mainForm_->Close();
    });
    struct sigaction action { };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGTERM, SIGHUP, SIGINT })
        sigaction(signal, &action, nullptr);
    std::atexit(EndOfProcess);
}
