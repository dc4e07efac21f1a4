// The event loop on Qt: the dispatcher's own timers, pumped waits that block in it until the next
// event or their deadline, and sleeps that block the thread.
#pragma once

#include <QElapsedTimer>
#include <memory>
#include <vector>

#include "platform/EventLoop.h"

namespace pexadu {

class QtEventLoop : public EventLoop {
public:
    QtEventLoop();
    std::unique_ptr<Timer> createTimer() override;
    std::int64_t nowMs() const override;
    void pumpOnce(std::int64_t deadlineMs) override;
    void sleepMs(std::int64_t milliseconds) override;
    void postTask(std::function<void()> task) override;
    int run() override;
    void quit(int exitCode) override;
    bool runningUnpumped() const override { return running_ > 0 && pumps_ == 0; }
    bool quietTimerEvent(const void* receiver) const override;

private:
    QElapsedTimer clock_;
    // The objects that receive the ticks of the quiet timers (each QObject's own address).
    std::shared_ptr<std::vector<const void*>> quiet_ = std::make_shared<std::vector<const void*>>();
    int running_ = 0;  // run() calls under way
    int pumps_ = 0;    // pumped waits under way
};

}  // namespace pexadu
