// Command lines on stdin, read while it is open. At its end the server goes on serving; "quit",
// SIGINT or SIGTERM end it.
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
