// settlement_bench [--hands N] [--offscreen] [--client PATH]: the real client's settlement with a
// record file of 100 hands beside it. The client plays N quick hands against the development server (away after
// its first time-out, quick bots), on 127.0.0.1, under Xvfb unless --offscreen, while
// bench/record/loop_probe asks its window for an answer about once a millisecond. For each hand,
// from the server's final card to the next deal (or 3 s after the last hand's end), the longest
// stretch in which the client serviced no event: the last card's move (11 unpumped steps of
// 20 ms, which the client makes on purpose) is left out, that is the stretch that holds it
// counts only for what it lasts beyond 220 ms; a hand whose window holds no stretch of more than
// 2 ms (what the probe reports) counts as 2 ms. Beside it, in the same run after each hand's end,
// the yardstick: the median of three plain read + write + fsync + rename of the record file as
// the client left it (the least a save of the file can cost: the save keeps every other hand, so
// it reads them), each after a pause of 1.5 s as the client's save comes long after its last
// one; and the ratio of the two; medians over the hands. For reference, the same replacement
// without the read three times back to back (the later ones find the file system's journal just
// committed, which no save of the client finds). The client's runtime folder is on tmpfs when
// /dev/shm is one, as a desktop session's $XDG_RUNTIME_DIR is.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr double kMoveMs = 11 * 20;

double NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A program whose output lines are read with the time each came.
class Peer {
public:
    Peer(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
    {
        process_.setProcessEnvironment(environment);
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(program, arguments);
        process_.waitForStarted(30000);
    }
    ~Peer()
    {
        process_.kill();
        process_.waitForFinished(30000);
    }
    // Every line that has come, without waiting.
    void take(std::vector<std::pair<QString, double>>& into)
    {
        do {
            while (process_.canReadLine()) into.emplace_back(QString::fromUtf8(process_.readLine()).trimmed(), NowMs());
        } while (process_.waitForReadyRead(0));
    }
    // Waits for a line that starts with prefix; meanwhile the lines of `drain` are taken into
    // drained, so that a peer that prints much never blocks on a full pipe.
    std::optional<std::pair<QString, double>> waitFor(const QString& prefix, int limitMs,
                                                      std::vector<std::pair<QString, double>>* seen = nullptr,
                                                      Peer* drain = nullptr,
                                                      std::vector<std::pair<QString, double>>* drained = nullptr)
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            while (process_.canReadLine()) {
                std::pair<QString, double> line{QString::fromUtf8(process_.readLine()).trimmed(), NowMs()};
                if (seen) seen->push_back(line);
                if (line.first.startsWith(prefix)) return line;
            }
            const qint64 left = limitMs - waited.elapsed();
            if (left <= 0 || process_.state() == QProcess::NotRunning) {
                std::fprintf(stderr, "settlement_bench: %s printed no '%s'\n", process_.program().toLocal8Bit().constData(),
                             prefix.toLocal8Bit().constData());
                return std::nullopt;
            }
            process_.waitForReadyRead(static_cast<int>(std::min<qint64>(left, 200)));
            if (drain && drained) drain->take(*drained);
        }
    }

private:
    QProcess process_;
};

// A plain replacement of a file by the bytes: write, fsync, rename. The file system is not flushed
// first: the fsync finds it as busy as the client's own save found it (the machine's other
// writers included), which is what the client's save pays for too.
bool Replace(const QByteArray& dir, const char* bytes, std::size_t size)
{
    const QByteArray temp = dir + "/.yardstick.tmp", target = dir + "/yardstick";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = ::write(fd, bytes, size) == static_cast<ssize_t>(size) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && written && ::rename(temp.constData(), target.constData()) == 0;
}

double PlainReplaceMs(const QString& folder, const QByteArray& bytes)
{
    const double t = NowMs();
    if (!Replace(QFile::encodeName(folder), bytes.constData(), static_cast<std::size_t>(bytes.size()))) return -1;
    return NowMs() - t;
}

// The record file read whole into a new buffer, as the save reads it, and its bytes put in place
// of the yardstick file beside it.
double ReadAndReplaceMs(const QString& folder, const QString& record)
{
    const double t = NowMs();
    const int fd = ::open(QFile::encodeName(record).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    std::vector<char> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got != bytes.size() || !Replace(QFile::encodeName(folder), bytes.data(), got)) return -1;
    return NowMs() - t;
}

QString StartXvfb(QProcess& xvfb)
{
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    if (!xvfb.waitForStarted(10000)) return {};
    for (int i = 0; i < 30; ++i)
        if (xvfb.waitForReadyRead(1000)) return QString::fromLatin1(xvfb.readLine()).trimmed();
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int hands = 8;
    bool offscreen = false;
    QString client = QStringLiteral(PEXADU_BENCH_CLIENT);
    const QStringList args = application.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == "--hands" && i + 1 < args.size()) hands = std::clamp(args[++i].toInt(), 1, 1000);
        else if (args[i] == "--offscreen") offscreen = true;
        else if (args[i] == "--client" && i + 1 < args.size()) client = args[++i];
        else {
            std::fprintf(stderr, "usage: settlement_bench [--hands N] [--offscreen] [--client PATH]\n");
            return 2;
        }
    }
    // The client runs from a folder of its own beside its record file of 100 hands, made by the
    // record benchmark with the client's own writer.
    QTemporaryDir root(QDir::currentPath() + "/settlement-bench-XXXXXX");
    // The runtime folder (the lobby link's sockets, the temporary picture files) on tmpfs, as a
    // desktop session has it, so the client's fsync does not carry their entries in the disk's
    // journal.
    struct statfs shm {};
    const bool onTmpfs = ::statfs("/dev/shm", &shm) == 0 && shm.f_type == 0x01021994;  // TMPFS_MAGIC
    QTemporaryDir runtimeRoot(onTmpfs ? QStringLiteral("/dev/shm/settlement-bench-XXXXXX") : root.path() + "/run-XXXXXX");
    const QString bin = root.path() + "/bin", runtime = runtimeRoot.path() + "/run";
    QDir().mkpath(bin);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    std::printf("client: %s; runtime folder %s\n", qPrintable(client), onTmpfs ? "on tmpfs" : "beside it");
    QFile::copy(client, bin + "/pexadu");
    QFile::setPermissions(bin + "/pexadu", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess writer;
    QProcessEnvironment writerEnv = QProcessEnvironment::systemEnvironment();
    writerEnv.insert("QT_QPA_PLATFORM", "offscreen");
    writer.setProcessEnvironment(writerEnv);
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    writer.start(QStringLiteral(PEXADU_BENCH_RECORD), {"--write-record-file", bin});
    if (!writer.waitForFinished(120000) || writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0) {
        std::fprintf(stderr, "settlement_bench: no record file\n");
        return 1;
    }
    const QString record = bin + "/info.varlo";
    std::printf("record file: 100 hands, %.1f KiB\n", static_cast<double>(QFile(record).size()) / 1024.0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("PEXADU_DIALOGS", "log");
    env.insert("PULSE_SERVER", "unix:" + runtime + "/no-pulse");
    QProcess xvfb;
    QString display;
    if (!offscreen) display = StartXvfb(xvfb);
    if (!display.isEmpty()) {
        env.insert("DISPLAY", ":" + display);
        env.insert("QT_QPA_PLATFORM", "xcb");
    } else {
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }
    std::printf("display: %s\n", display.isEmpty() ? "offscreen" : qPrintable(":" + display));

    bool ok = false;
    {
        Peer server(QStringLiteral(PEXADU_BENCH_SERVER),
                    {"--port", "0", "--turn-seconds", "3", "--timeout-limit", "1", "--start-seconds", "1", "--bot-ms", "50",
                     "--grace-seconds", "10", "--hands", QString::number(hands)},
                    env);
        const auto listening = server.waitFor("listening", 30000);
        if (!listening) return 1;
        const QString port = listening->first.section(u' ', 1, 1);
        const QString line = QStringLiteral("bench$TICKET-1$127.0.0.1$%1$测试厅$0$$0$$$0$Varlo山庄$$0$0$").arg(port);
        Peer lobby(QStringLiteral(PEXADU_BENCH_LOBBY), {"--caption", QStringLiteral("Varlo山庄"), "--client", bin + "/pexadu", "--", line},
                   env);
        Peer probe(QStringLiteral(PEXADU_BENCH_PROBE), {"pexdu"}, env);
        std::vector<std::pair<QString, double>> serverLines, gaps;
        if (!probe.waitFor("answered", 60000) || !server.waitFor("deal 1", 60000, &serverLines, &probe, &gaps)) return 1;
        // Each hand's yardstick is timed after its end, once the client has saved it, on the file
        // as the client left it: the disk as busy as the client found it.
        const auto readRecord = [&record] {
            QFile f(record);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        std::vector<double> yardsticks, backToBack;
        for (int hand = 1; hand <= hands; ++hand) {
            if (!server.waitFor(QStringLiteral("hand-end %1").arg(hand), 400000, &serverLines, &probe, &gaps)) return 1;
            std::vector<double> runs;
            for (int k = 0; k < 3; ++k) {
                QThread::msleep(1500);
                probe.take(gaps);
                runs.push_back(ReadAndReplaceMs(bin, record));
            }
            yardsticks.push_back(Median(runs));
            const QByteArray now = readRecord();
            runs.clear();
            for (int k = 0; k < 3; ++k) runs.push_back(PlainReplaceMs(bin, now));
            backToBack.push_back(Median(runs));
        }
        // The last settlement's window ends 3 s after the hand's end.
        QThread::msleep(1500);
        probe.take(gaps);
        ok = true;

        // Per hand: the final card's moment, the hand's end and the next deal.
        struct HandTimes {
            double dealMs = 0, finalMs = 0, endMs = 0, untilMs = 0;
        };
        std::vector<HandTimes> times;
        HandTimes current;
        for (const auto& [text, at] : serverLines) {
            // The hand's last card: the last turn before its end.
            if (text.startsWith("deal ")) current.dealMs = at;
            if (text.startsWith("turn ")) current.finalMs = at;
            if (text.startsWith("hand-end ")) {
                current.endMs = at;
                current.untilMs = at + 3000;
                times.push_back(current);
                current = {};
            }
            if (text.startsWith("deal ") && !times.empty() && times.back().untilMs > at) times.back().untilMs = at;
        }
        std::vector<std::pair<double, double>> stretches;
        for (const auto& [text, at] : gaps) {
            const QStringList words = text.split(u' ');
            if (words.size() == 3 && words[0] == "gap") stretches.emplace_back(words[1].toDouble(), words[2].toDouble());
        }
        const QByteArray bytes = readRecord();
        std::printf("%-5s %8s %12s %12s %12s %10s %8s %10s\n", "hand", "hand s", "longest ms", "move ms", "window ms",
                    "plain ms", "ratio", "b2b ms");
        std::vector<double> longest, ratios, plains, plainsB2b, ratiosB2b;
        int n = 0;
        for (const HandTimes& h : times) {
            ++n;
            if (h.finalMs == 0) continue;
            double moveGap = 0, other = 0;
            bool moveFound = false, seen = false;
            for (const auto& [from, to] : stretches) {
                if (to <= h.finalMs || from >= h.untilMs) continue;
                const double length = std::min(to, h.untilMs) - std::max(from, h.finalMs);
                // The move is the hand's one stretch of at least its 220 ms, the first such.
                if (!moveFound && to - from >= kMoveMs - 5) {
                    moveFound = true;
                    moveGap = to - from;
                    other = std::max(other, moveGap - kMoveMs);
                    seen = seen || moveGap - kMoveMs > 2;
                    continue;
                }
                other = std::max(other, length);
                seen = true;
            }
            // Nothing reported: every stretch was 2 ms or less.
            if (!seen) other = std::max(other, 2.0);
            // The yardstick for this hand, timed now, in the same run.
            const double plain = static_cast<std::size_t>(n) <= yardsticks.size() ? yardsticks[std::size_t(n) - 1] : 0.0;
            const double b2b = static_cast<std::size_t>(n) <= backToBack.size() ? backToBack[std::size_t(n) - 1] : 0.0;
            plains.push_back(plain);
            plainsB2b.push_back(b2b);
            longest.push_back(other);
            ratios.push_back(plain > 0 ? other / plain : 0);
            ratiosB2b.push_back(b2b > 0 ? other / b2b : 0);
            std::printf("%-5d %8.1f %11.2f%s %12.2f %12.0f %10.2f %8.2f %10.2f\n", n, (h.endMs - h.dealMs) / 1000, other,
                        seen ? " " : "<", moveFound ? moveGap : 0.0, h.untilMs - h.finalMs, plain, ratios.back(), b2b);
        }
        std::printf("settlement, longest stretch without an event serviced (the last card's move left out): median %.2f ms; "
                    "plain read + write + fsync + rename of the record file (%.1f KiB), each after a pause: median %.2f ms; "
                    "ratio median %.2f   goal <= 3.00\n",
                    Median(longest), static_cast<double>(bytes.size()) / 1024.0, Median(plains), Median(ratios));
        std::printf("for reference, write + fsync + rename three times back to back: median %.2f ms; ratio median %.2f\n",
                    Median(plainsB2b), Median(ratiosB2b));
    }
    xvfb.kill();
    xvfb.waitForFinished(10000);
    return ok ? 0 : 1;
}
