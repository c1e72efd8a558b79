#include "Watch.h"

#include <QSocketNotifier>
#include <QTimer>

// A readable handle stays readable; the notifier turns itself off after the
// first wake so the loop does not spin while its owner looks.
THandleWatch::THandleWatch(int fd)
{
    if (fd >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QSocketNotifier* notifier = notifier_.get();
        QObject::connect(notifier, &QSocketNotifier::activated, [notifier] { notifier->setEnabled(false); });
    } else {
        poller_ = std::make_unique<QTimer>();
        poller_->start(100);
    }
}

THandleWatch::~THandleWatch() = default;
