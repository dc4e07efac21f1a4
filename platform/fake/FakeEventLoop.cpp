/*
 * Runs tasks, injected events and timers on a clock that is only a number. pumpOnce, advance, run
 * and runDue all go through runOne, which runs a single callback and moves the clock to its
 * moment. Posted tasks go first, then events, then timers. Since each call looks afresh at what is
 * due, a callback may add work and have it run in the same batch.
 */
#include "platform/fake/FakeEventLoop.h"

#include <algorithm>
#include <stdexcept>

namespace pexadu {

class FakeEventLoop::FakeTimer : public Timer {
public:
    explicit FakeTimer(FakeEventLoop& loop) : loop_(&loop) { loop.timers_.push_back(this); }
    ~FakeTimer() override
    {
        if (loop_) std::erase(loop_->timers_, this);
    }

    void setInterval(int milliseconds) override
    {
        interval_ = milliseconds;
        if (enabled_) restart();
    }
    int interval() const override { return interval_; }
    void setEnabled(bool on) override
    {
        // Enabling a timer that is already on starts its period again.
        if (on) restart();
        enabled_ = on;
    }
    bool enabled() const override { return enabled_; }

    bool due(std::int64_t limit) const { return enabled_ && interval_ > 0 && next_ <= limit; }
    std::int64_t next() const { return next_; }
    // A late timer fires once; its next period starts from now, never to catch up.
    void fire()
    {
        // Set before the tick, so that a handler which changes the interval or disables the timer
        // has the last word. A 100 ms timer due at 100 but reached at 250 fires once and is next
        // due at 350.
        next_ = loop_->now_ + interval_;
        if (onTick) onTick();
    }
    void detach() { loop_ = nullptr; }

private:
    void restart() { next_ = loop_->now_ + interval_; }

    FakeEventLoop* loop_;
    int interval_ = 0;
    bool enabled_ = false;
    std::int64_t next_ = 0;
};

FakeEventLoop::FakeEventLoop() = default;

FakeEventLoop::~FakeEventLoop()
{
    // A timer may outlive the loop; without this its destructor would reach into a list that is
    // gone.
    for (FakeTimer* timer : timers_) timer->detach();
}

std::unique_ptr<Timer> FakeEventLoop::createTimer()
{
    return std::make_unique<FakeTimer>(*this);
}

bool FakeEventLoop::nextDue(std::int64_t& at) const
{
    bool any = false;
    if (!tasks_.empty()) {
        at = now_;
        return true;
    }
    for (const FakeTimer* timer : timers_) {
        if (timer->enabled() && timer->interval() > 0 && (!any || timer->next() < at)) {
            at = timer->next();
            any = true;
        }
    }
    if (!events_.empty() && (!any || events_.begin()->first < at)) {
        at = events_.begin()->first;
        any = true;
    }
    return any;
}

bool FakeEventLoop::runOne(std::int64_t limit)
{
    if (!tasks_.empty()) {
        auto task = std::move(tasks_.front());
        tasks_.erase(tasks_.begin());
        task();
        return true;
    }
    std::int64_t at = 0;
    if (!nextDue(at) || at > limit) return false;
    // After sleepMs something may be overdue, with a moment before now_; the clock must not go
    // back to it.
    now_ = std::max(now_, at);
    // Injected events before timers due at the same moment: data that has arrived is there
    // when the tick looks.
    if (!events_.empty() && events_.begin()->first <= now_) {
        auto event = std::move(events_.begin()->second);
        events_.erase(events_.begin());
        event();
        return true;
    }
    for (FakeTimer* timer : timers_) {
        if (timer->due(now_)) {
            ++firings_;
            timer->fire();
            // Leaves the list at once, as the tick may have created or destroyed timers and so
            // invalidated the iteration.
            return true;
        }
    }
    return false;
}

void FakeEventLoop::pumpOnce(std::int64_t deadlineMs)
{
    std::int64_t at = 0;
    if (nextDue(at) && at <= deadlineMs) {
        // Everything due at that moment runs as one batch.
        const std::int64_t moment = std::max(now_, at);
        while (runOne(moment)) {
        }
    } else {
        now_ = std::max(now_, deadlineMs);
    }
}

void FakeEventLoop::sleepMs(std::int64_t milliseconds)
{
    if (milliseconds > 0) now_ += milliseconds;
}

void FakeEventLoop::postTask(std::function<void()> task)
{
    tasks_.push_back(std::move(task));
}

int FakeEventLoop::run()
{
    // Tests drive the clock with advance(); run() only drains what is due until quit.
    quit_ = false;
    // quit() only sets a flag, so the callback that calls it finishes and what is left stays
    // queued. With nothing due, run returns even without a quit.
    while (!quit_ && runOne(now_)) {
    }
    return exitCode_;
}

void FakeEventLoop::quit(int exitCode)
{
    quit_ = true;
    exitCode_ = exitCode;
}

void FakeEventLoop::advance(std::int64_t milliseconds)
{
    const std::int64_t until = now_ + milliseconds;
    // From 0, a 100 ms timer enabled at 0 and an advance of 250 give ticks at 100 and 200, and the
    // clock ends at 250.
    while (runOne(until)) {
    }
    now_ = std::max(now_, until);
}

void FakeEventLoop::runDue()
{
    while (runOne(now_)) {
    }
}

void FakeEventLoop::schedule(std::int64_t atMs, std::function<void()> event)
{
    events_.emplace(atMs, std::move(event));
}

}  // namespace pexadu
