#include "platform/QtEventLoop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace pexadu {
namespace {

class QtTimer : public Timer {
public:
    QtTimer()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (onTick) onTick();
        });
    }
    void setInterval(int milliseconds) override
    {
        interval_ = milliseconds;
        timer_.setInterval(milliseconds);
        if (enabled_) timer_.start();  // a fresh period
    }
    int interval() const override { return interval_; }
    void setEnabled(bool on) override
    {
        enabled_ = on;
        if (on && interval_ > 0) {
            timer_.start(interval_);
        } else {
            timer_.stop();
        }
    }
    bool enabled() const override { return enabled_; }

private:
    QTimer timer_;
    int interval_ = 0;
    bool enabled_ = false;
};

}  // namespace

QtEventLoop::QtEventLoop()
{
    clock_.start();
}

std::unique_ptr<Timer> QtEventLoop::createTimer()
{
    return std::make_unique<QtTimer>();
}

std::int64_t QtEventLoop::nowMs() const
{
    return clock_.elapsed();  // monotonic
}

void QtEventLoop::pumpOnce(std::int64_t deadlineMs)
{
    const std::int64_t remaining = deadlineMs - nowMs();
    // The wake-up timer makes the dispatcher return at the deadline when no other event comes.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    if (remaining > 0) wake.start(static_cast<int>(std::min<std::int64_t>(remaining, 1 << 30)));
    QCoreApplication::sendPostedEvents();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const auto flags = remaining > 0 ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents;
    if (dispatcher) dispatcher->processEvents(flags);
}

void QtEventLoop::sleepMs(std::int64_t milliseconds)
{
    if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void QtEventLoop::postTask(std::function<void()> task)
{
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
}

int QtEventLoop::run()
{
    return QCoreApplication::exec();
}

void QtEventLoop::quit(int exitCode)
{
    QCoreApplication::exit(exitCode);
}

}  // namespace pexadu
