// Command lines on stdin. The server runs only as long as its stdin is open, so a test that
// dies cannot leave it behind.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace pexadu::devserver {

class CommandInput final : public QObject {
    Q_OBJECT
public:
    // Longer lines are dropped whole, with a note on stderr.
    static constexpr qsizetype kMaxLineLength = 4096;

    explicit CommandInput(int fd, QObject* parent = nullptr);

signals:
    void command(const QString& line);  // one line, without its line break
    void endOfInput();

private:
    void onReadable();

    int fd_;
    QSocketNotifier* notifier_;
    QByteArray line_;
    bool overlong_ = false;
};

}  // namespace pexadu::devserver
