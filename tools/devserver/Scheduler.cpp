/*
 * Wraps a single-shot QTimer: starting it again replaces the pending shot, and negative delays
 * count as 0.
 */
#include "tools/devserver/Scheduler.h"

#include <algorithm>

namespace pexadu::devserver {

QtScheduler::QtScheduler(std::function<void()> fire)
{
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [fire = std::move(fire)] { fire(); });
}

void QtScheduler::arm(int ms) { timer_.start(std::max(ms, 0)); }

}  // namespace pexadu::devserver
