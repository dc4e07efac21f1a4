// The table's one timer: armed for its next step (a bot's move, a client's deadline, the next
// deal), re-armed or disarmed as the game moves on. Tests drive a fake and fire it by hand.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace pexadu::devserver {

class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Replaces whatever was armed: the callback runs once, ms milliseconds from now.
    virtual void arm(int ms) = 0;
    virtual void disarm() = 0;
};

class QtScheduler final : public Scheduler {
public:
    explicit QtScheduler(std::function<void()> fire);
    void arm(int ms) override;
    void disarm() override { timer_.stop(); }

private:
    QTimer timer_;
};

}  // namespace pexadu::devserver
