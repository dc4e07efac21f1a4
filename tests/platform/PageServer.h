// The page server of ours (tools/pageserver) on 127.0.0.1, serving a folder of the test's own:
// its port, and the lines it prints, one per request, for a test to wait on.
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

namespace pexadu {

struct PageServer {
    static constexpr int kLimitMs = 60000;

    QTemporaryDir folder;
    QProcess process;
    QStringList lines;
    QByteArray partial;
    QString base;

    PageServer() = default;
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;
    ~PageServer()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000)) process.kill();
        process.waitForFinished(5000);
    }
    // Serves the folder; base is empty when the server did not come up.
    void start()
    {
        process.start("python3", {QStringLiteral(PEXADU_SOURCE_DIR "/tools/pageserver/pageserver.py"), folder.path()});
        process.waitForStarted(10000);
        const auto port = waitFor("port ");
        if (port) base = QStringLiteral("http://127.0.0.1:%1").arg(port->section(u' ', 1, 1));
    }
    void drain()
    {
        partial += process.readAllStandardOutput();
        qsizetype end;
        while ((end = partial.indexOf('\n')) >= 0) {
            lines << QString::fromUtf8(partial.left(end)).trimmed();
            partial.remove(0, end + 1);
        }
    }
    std::optional<QString> waitFor(const QString& needle)
    {
        QDeadlineTimer deadline(kLimitMs);
        for (;;) {
            drain();
            for (const QString& line : lines)
                if (line.contains(needle)) return line;
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning) return std::nullopt;
            process.waitForReadyRead(100);
        }
    }
    QStringList requests()
    {
        drain();
        return lines.filter(QRegularExpression("^GET "));
    }
};

}  // namespace pexadu
