#include "platform/QtEventLoop.h"

#include <QAbstractEventDispatcher>
#include <QBasicTimer>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>
#include <algorithm>
#include <memory>
#include <vector>

namespace pexadu {
namespace {

// QTimer's own interval is an int of milliseconds; longer waits are taken in pieces.
constexpr std::int64_t kLongestWakeMs = 1 << 30;

// A timer on the loop's thread, ticking from the dispatcher's own timer events (a plain timer
// object, no signal in between).
class QtTimer : public Timer, public QObject {
public:
    explicit QtTimer(std::shared_ptr<std::vector<const void*>> quiet) : quiet_(std::move(quiet)) {}
    ~QtTimer() override { std::erase(*quiet_, static_cast<const void*>(static_cast<const QObject*>(this))); }
    void setInterval(int milliseconds) override
    {
        interval_ = milliseconds;
        if (enabled_) arm();  // a fresh period
    }
    int interval() const override { return interval_; }
    void setEnabled(bool on) override
    {
        enabled_ = on;
        if (on) {
            arm();
        } else {
            timer_.stop();
        }
    }
    bool enabled() const override { return enabled_; }
    void setQuiet(bool quiet) override
    {
        const void* me = static_cast<const QObject*>(this);
        std::erase(*quiet_, me);
        if (quiet) quiet_->push_back(me);
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() == timer_.timerId() && onTick) onTick();
    }

private:
    // A timer with interval 0 would fire on every turn of the loop; ours never fires. Coarse
    // timers may fire 5 % early or late; the main loop's 50 ms tick wants its period.
    void arm()
    {
        if (interval_ > 0) {
            timer_.start(interval_, Qt::PreciseTimer, this);
        } else {
            timer_.stop();
        }
    }

    std::shared_ptr<std::vector<const void*>> quiet_;
    QBasicTimer timer_;
    int interval_ = 0;
    bool enabled_ = false;
};

}  // namespace

QtEventLoop::QtEventLoop()
{
    clock_.start();  // QElapsedTimer runs on the monotonic clock
}

std::unique_ptr<Timer> QtEventLoop::createTimer()
{
    return std::make_unique<QtTimer>(quiet_);
}

bool QtEventLoop::quietTimerEvent(const void* receiver) const
{
    return std::find(quiet_->begin(), quiet_->end(), receiver) != quiet_->end();
}

std::int64_t QtEventLoop::nowMs() const
{
    return clock_.elapsed();
}

namespace {

struct Counted {
    explicit Counted(int& count) : count_(count) { ++count_; }
    ~Counted() { --count_; }
    int& count_;
};

}  // namespace

void QtEventLoop::pumpOnce(std::int64_t deadlineMs)
{
    const Counted pumping(pumps_);
    const std::int64_t remaining = deadlineMs - nowMs();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) {
        // No loop on this thread (no application object): nothing can arrive, so sleep it out
        // rather than return at once and make the caller spin.
        sleepMs(remaining);
        return;
    }
    if (remaining <= 0) {
        dispatcher->processEvents(QEventLoop::AllEvents);
        return;
    }
    // The wake-up timer makes the dispatcher return at the deadline when no other event comes.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(static_cast<int>(std::min(remaining, kLongestWakeMs)));
    // Posted tasks count as events: the dispatcher runs them and does not block when there are some.
    dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
}

void QtEventLoop::sleepMs(std::int64_t milliseconds)
{
    if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void QtEventLoop::postTask(std::function<void()> task)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

int QtEventLoop::run()
{
    const Counted running(running_);
    return QCoreApplication::exec();
}

void QtEventLoop::quit(int exitCode)
{
    QCoreApplication::exit(exitCode);
}

}  // namespace pexadu
