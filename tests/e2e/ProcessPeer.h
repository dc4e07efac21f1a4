// A program of ours started for an end-to-end test: its output read line by line, with a
// deadline on every wait so that a test never hangs.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <optional>

namespace pexadu::e2e {

QString BuildPath(const QString& relative);

// A port on 127.0.0.1 that was free a moment ago, for a peer that cannot pick its own.
std::uint16_t FreePort();

// The arguments of a running process as /proc/PID/cmdline shows them; empty when it is gone.
QList<QByteArray> CommandLineOf(qint64 pid);

// The one child of `parent` (the client a lobby stand-in started); nothing while it has none.
std::optional<qint64> ChildOf(qint64 parent);

// Runs a program that ends by itself (xdotool, import) on an X display and gives its stdout,
// trimmed; empty when it does not end within a deadline that only bounds a failure.
QString RunOnDisplay(const QString& display, const QString& program, const QStringList& arguments);

class ProcessPeer {
public:
    ProcessPeer(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~ProcessPeer();

    bool started() const { return started_; }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    qint64 processId() const { return process_.processId(); }
    // True once a connection to `port` on 127.0.0.1 succeeds, for a peer that prints nothing
    // when it listens; false when the program ends first or the deadline passes.
    bool waitForListener(std::uint16_t port, std::chrono::milliseconds limit);
    // The next line of stdout that contains `needle` (lines before it are kept in seen()).
    std::optional<QString> waitForLine(const QString& needle, std::chrono::milliseconds limit);
    // Same, on stderr.
    std::optional<QString> waitForErrorLine(const QString& needle, std::chrono::milliseconds limit);
    void write(const QString& line);
    void closeInput();
    // The exit code, or nothing when the program did not end in time.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);
    const QStringList& seen() const { return out_; }
    const QStringList& seenErrors() const { return err_; }

private:
    std::optional<QString> waitIn(QStringList& lines, qsizetype& next, QProcess::ProcessChannel channel,
                                  const QString& needle, std::chrono::milliseconds limit);
    void drain();

    QProcess process_;
    bool started_ = false;
    QStringList out_, err_;
    QByteArray outPartial_, errPartial_;
    qsizetype outNext_ = 0, errNext_ = 0;
};

// What a peer printed so far, stdout then stderr, for a failure's message.
QString Dump(const ProcessPeer& peer);

}  // namespace pexadu::e2e
