/*
 * Runs a child program for a test and turns its output into lists of lines that the test waits on.
 * Nothing here needs an event loop: output moves from the pipes into the lists only inside a wait,
 * where drain() passes both streams through SplitLines(). Each stream has its own cursor, so waits
 * on stdout and stderr advance independently. The free functions beside the class look up build
 * paths, ports and processes under /proc.
 */
#include "ProcessPeer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <sys/prctl.h>

#include <csignal>
#include <cstdlib>

namespace pexadu::e2e {
namespace {

// A read may end mid-line, so the unfinished tail stays in `partial`: "ab" followed by "c\nde"
// yields the line "abc" and keeps "de". Decoding whole lines only also keeps a UTF-8 character
// split between two reads intact.
void SplitLines(QByteArray& partial, const QByteArray& incoming, QStringList& lines)
{
    partial += incoming;
    qsizetype end;
    while ((end = partial.indexOf('\n')) >= 0) {
        lines << QString::fromUtf8(partial.left(end)).trimmed();
        partial.remove(0, end + 1);
    }
}

}  // namespace

QString BuildPath(const QString& relative)
{
    return QStringLiteral(PEXADU_BUILD_DIR "/") + relative;
}

std::uint16_t FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    // The probe closes on return, which frees the port for the peer but does not reserve it.
    return probe.serverPort();
}

QString RunOnDisplay(const QString& display, const QString& program, const QStringList& arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QList<QByteArray> CommandLineOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray all = file.readAll();
    // Every argument ends in a NUL, so without this the split would add an empty last one.
    if (all.endsWith('\0')) all.chop(1);
    return all.split('\0');
}

std::optional<qint64> ChildOf(qint64 parent)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "PID (NAME) STATE PPID ...": the name may hold blanks and parentheses, so the fields
        // are counted from its last closing parenthesis.
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        if (close < 0) continue;
        // Skipping ") " makes the state field 0 and the parent field 1: "42 (a b) S 7" gives "S"
        // and "7".
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == parent) return pid;
    }
    return std::nullopt;
}

ProcessPeer::ProcessPeer(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    // A test program that dies takes its peers with it.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_.setProcessEnvironment(environment);
    process_.start(program, arguments);
    started_ = process_.waitForStarted(10000);
}

ProcessPeer::~ProcessPeer()
{
    // QProcess's own destructor would kill a running program outright; here it first gets three
    // seconds to end in order.
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
}

void ProcessPeer::drain()
{
    SplitLines(outPartial_, process_.readAllStandardOutput(), out_);
    SplitLines(errPartial_, process_.readAllStandardError(), err_);
}

// `next` is the first line no wait has examined. A match moves it past that line, so waiting twice
// for one needle takes two lines, and a line skipped by an earlier wait is never matched later.
std::optional<QString> ProcessPeer::waitIn(QStringList& lines, qsizetype& next, QProcess::ProcessChannel channel,
                                           const QString& needle, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit.count());
    for (;;) {
        drain();
        for (; next < lines.size(); ++next) {
            if (lines[next].contains(needle)) return lines[next++];
        }
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) {
            // What the program wrote by now counts, even for a wait of no time: the pipe is
            // read only when asked.
            process_.setReadChannel(channel);
            process_.waitForReadyRead(0);
            drain();
            for (; next < lines.size(); ++next) {
                if (lines[next].contains(needle)) return lines[next++];
            }
            return std::nullopt;
        }
        process_.setReadChannel(channel);
        // Short slices, because output on the other channel does not end this wait and is drained
        // on the next turn.
        process_.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 200)));
    }
}

std::optional<QString> ProcessPeer::waitForLine(const QString& needle, std::chrono::milliseconds limit)
{
    return waitIn(out_, outNext_, QProcess::StandardOutput, needle, limit);
}

std::optional<QString> ProcessPeer::waitForErrorLine(const QString& needle, std::chrono::milliseconds limit)
{
    return waitIn(err_, errNext_, QProcess::StandardError, needle, limit);
}

bool ProcessPeer::waitForListener(std::uint16_t port, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit.count());
    while (!deadline.hasExpired() && running()) {
        QTcpSocket probe;
        // An application-wide proxy would otherwise be asked to make this local connection.
        probe.setProxy(QNetworkProxy::NoProxy);
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 1000)))) return true;
        // Refused: the peer is not listening yet. Its output is the event to wait on meanwhile.
        drain();
        process_.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 50)));
    }
    return false;
}

void ProcessPeer::write(const QString& line)
{
    process_.write((line + u'\n').toUtf8());
    // With no event loop running, this wait is what pushes the buffered line into the pipe.
    process_.waitForBytesWritten(1000);
}

void ProcessPeer::closeInput()
{
    process_.closeWriteChannel();
}

std::optional<int> ProcessPeer::waitForExit(std::chrono::milliseconds limit)
{
    // The state is checked first because waitForFinished() also returns false for a program that
    // has already ended.
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(static_cast<int>(limit.count()))) {
        return std::nullopt;
    }
    // Collects the last lines, so seen() is complete up to the exit.
    drain();
    return process_.exitCode();
}

// Shows only what earlier waits have drained; it reads no pipe itself.
QString Dump(const ProcessPeer& peer)
{
    return peer.seen().join('\n') + "\n--\n" + peer.seenErrors().join('\n');
}

}  // namespace pexadu::e2e
