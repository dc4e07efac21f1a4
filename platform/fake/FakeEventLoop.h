// The event loop on a virtual clock, for tests: time moves only when a test or a wait moves it,
// and every timer and injected event runs at its virtual moment, in order.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/EventLoop.h"

namespace pexadu {

class FakeEventLoop : public EventLoop {
public:
    FakeEventLoop();
    ~FakeEventLoop() override;

    std::unique_ptr<Timer> createTimer() override;
    std::int64_t nowMs() const override { return now_; }
    void pumpOnce(std::int64_t deadlineMs) override;
    void sleepMs(std::int64_t milliseconds) override;
    void postTask(std::function<void()> task) override;
    int run() override;
    void quit(int exitCode) override;

    // Runs everything that falls due up to now + milliseconds, in order, then leaves the clock there.
    void advance(std::int64_t milliseconds);
    // Runs what is due now (posted tasks, timers and events at the present moment).
    void runDue();
    // An outside event (bytes arriving, a lobby message) at a virtual moment.
    void schedule(std::int64_t atMs, std::function<void()> event);

    // How many times any timer fired, and how often the loop was pumped.
    int timerFirings() const { return firings_; }

private:
    class FakeTimer;
    friend class FakeTimer;

    struct Due {
        std::int64_t at;
        std::uint64_t order;
    };
    // The earliest moment something is due, or none.
    bool nextDue(std::int64_t& at) const;
    // Runs one thing due at or before `limit`; false when nothing is.
    bool runOne(std::int64_t limit);

    std::int64_t now_ = 0;
    std::vector<FakeTimer*> timers_;
    std::multimap<std::int64_t, std::function<void()>> events_;
    std::vector<std::function<void()>> tasks_;
    int firings_ = 0;
    bool quit_ = false;
    int exitCode_ = 0;
};

}  // namespace pexadu
