#include "ProcessPeer.h"

#include <QDeadlineTimer>
#include <cstdlib>

namespace pexadu::e2e {
namespace {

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

ProcessPeer::ProcessPeer(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    process_.setProcessEnvironment(environment);
    process_.start(program, arguments);
    started_ = process_.waitForStarted(10000);
}

ProcessPeer::~ProcessPeer()
{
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
            drain();
            for (; next < lines.size(); ++next) {
                if (lines[next].contains(needle)) return lines[next++];
            }
            return std::nullopt;
        }
        process_.setReadChannel(channel);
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

void ProcessPeer::write(const QString& line)
{
    process_.write((line + u'\n').toUtf8());
    process_.waitForBytesWritten(1000);
}

void ProcessPeer::closeInput()
{
    process_.closeWriteChannel();
}

std::optional<int> ProcessPeer::waitForExit(std::chrono::milliseconds limit)
{
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(static_cast<int>(limit.count()))) {
        return std::nullopt;
    }
    drain();
    return process_.exitCode();
}

}  // namespace pexadu::e2e
