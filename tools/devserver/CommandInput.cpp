/*
 * Collects bytes from a descriptor into line_, across as many reads as a line needs, and emits
 * each finished line as a command. End of input or a read error stops the watching.
 */
#include "tools/devserver/CommandInput.h"

#include <QSocketNotifier>

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace pexadu::devserver {

CommandInput::CommandInput(int fd, QObject* parent)
    : QObject(parent), fd_(fd), notifier_(new QSocketNotifier(fd, QSocketNotifier::Read, this))
{
    connect(notifier_, &QSocketNotifier::activated, this, &CommandInput::onReadable);
}

void CommandInput::onReadable()
{
    char buf[4096];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        // A descriptor at its end stays readable, so the notifier would otherwise keep firing.
        notifier_->setEnabled(false);
        emit endOfInput();
        return;
    }
    for (ssize_t i = 0; i < n; ++i) {
        const char c = buf[i];
        if (c != '\n') {
            if (line_.size() < kMaxLineLength)
                line_.append(c);
            else
                overlong_ = true;
            continue;
        }
        if (overlong_) {
            std::fputs("devserver: command line too long, ignored\n", stderr);
        } else {
            if (line_.endsWith('\r')) line_.chop(1);
            // Decoding waits for the whole line, so a character split between two reads stays
            // intact.
            emit command(QString::fromUtf8(line_));
        }
        line_.clear();
        overlong_ = false;
    }
}

}  // namespace pexadu::devserver
