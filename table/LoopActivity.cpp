#include "table/LoopActivity.h"

#include <QCoreApplication>
#include <QEvent>

#include "platform/EventLoop.h"

namespace pexadu {

LoopActivity::LoopActivity(const EventLoop& loop, const QObject& caretOwner) : loop_(loop), caretOwner_(caretOwner)
{
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

LoopActivity::~LoopActivity()
{
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool LoopActivity::eventFilter(QObject* watched, QEvent* event)
{
    if (seen_) return false;
    switch (event->type()) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
        // Painting reads the model and changes none of it.
        return false;
    case QEvent::Timer:
        if (loop_.quietTimerEvent(watched)) return false;
        // The line edit's text control, a plain object beside its widget children, blinks the
        // caret on its own timer and repaints the caret's rectangle, nothing else.
        if (watched->parent() == &caretOwner_ && !watched->isWidgetType()) return false;
        break;
    default:
        break;
    }
    seen_ = true;
    return false;
}

}  // namespace pexadu
