// The event loop on Qt: QTimer timers, pumped waits that block in Qt's dispatcher until the next
// event or their deadline, and sleeps that block the thread.
#pragma once

#include <QElapsedTimer>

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

private:
    QElapsedTimer clock_;
};

}  // namespace pexadu
