// Whether anything of the program can have run since the table window last followed its model.
// The program's code runs only from the events the application delivers (timers, posted tasks,
// sockets, the window's input); this filter sees each of them and notes all but those known to
// run nothing that changes the model: painting, the chat box's caret blinking, and the ticks of
// the loop's quiet timers, whose handlers count their calls into the table themselves.
#pragma once

#include <QObject>

namespace pexadu {

class EventLoop;

class LoopActivity : public QObject {
public:
    // Watches every event of the application; `caretOwner` is the line edit whose caret blinks.
    LoopActivity(const EventLoop& loop, const QObject& caretOwner);
    ~LoopActivity() override;

    bool seen() const { return seen_; }
    void note() { seen_ = true; }
    void clear() { seen_ = false; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const EventLoop& loop_;
    const QObject& caretOwner_;
    bool seen_ = true;
};

}  // namespace pexadu
