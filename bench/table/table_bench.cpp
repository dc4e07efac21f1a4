// table_bench [--client PATH] [--server PATH] [--offscreen] [--runs N] [--windows N] [--hands N]
//             [--base PATH]
//
// The table client against the development server, beside a bare Qt window with one 50 ms timer
// (bench/table/bare_window), all on 127.0.0.1 and in the same run, so that every figure is a ratio
// against the bare window measured under the same load of the machine:
//   start-up   exec to the login frame at the server, beside the bare window's exec to its first
//              tick on screen; the client's CPU by the time it is dealt, beside the bare window's
//              CPU two seconds after exec (medians of --runs runs, the two in turns); with --base
//              a second build of the client takes its turn in each run too, and the figures of
//              the two builds are compared as ratios of the same run;
//   seated     the seated client waiting for a deal, the bare window, the bare window that
//              repaints a label every tick and the bare window whose focused line edit blinks its
//              caret (as the client's focused chat box does), side by side for the same --windows
//              windows of 2 s: CPU and wake-ups (context switches) per second; with --base, a
//              second client built from another tree (on a display and a server of its own)
//              beside them in the same windows, and the client's CPU against it;
//   hands      --hands quick hands (the client in away mode after its first time-out, quick bots)
//              beside the bare window over the same time.
// CPU is the sum over the process's threads of the time on a CPU (/proc/PID/task/*/schedstat).
// Under Xvfb (started here on a free display when it is installed) unless --offscreen.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Milliseconds on the monotonic clock, the clock the client's exec is noted on.
double NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Usage {
    double cpuMs = 0;
    double switches = 0;
    double faults = 0;  // minor page faults of the whole process
};

// The process's threads' time on a CPU and their context switches so far.
Usage UsageOf(qint64 pid)
{
    Usage u;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        // Past the command's closing parenthesis: state is field 3, minflt field 10.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 7) u.faults = fields[7].toDouble();
    }
    const QString base = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile sched(base + "/" + task + "/schedstat");
        if (sched.open(QIODevice::ReadOnly)) u.cpuMs += QString::fromLatin1(sched.readAll()).section(u' ', 0, 0).toDouble() / 1e6;
        QFile status(base + "/" + task + "/status");
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.contains("ctxt_switches:")) u.switches += line.split(':').value(1).trimmed().toDouble();
    }
    return u;
}

Usage operator-(const Usage& a, const Usage& b) { return {a.cpuMs - b.cpuMs, a.switches - b.switches, a.faults - b.faults}; }

// A program started by the bench whose output lines are waited for, each with the time it came.
class Peer {
public:
    Peer(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
    {
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.setStandardErrorFile(QProcess::nullDevice());
        startedMs_ = NowMs();
        process_.start(program, arguments);
        process_.waitForStarted(30000);
    }
    ~Peer()
    {
        process_.kill();
        process_.waitForFinished(30000);
    }
    qint64 pid() const { return process_.processId(); }
    double startedMs() const { return startedMs_; }

    // The first line (since the last one taken) that starts with `prefix`, and when it came.
    std::optional<std::pair<QString, double>> waitForLine(const QString& prefix, int limitMs)
    {
        auto line = waitForLineQuietly(prefix, limitMs);
        if (!line)
            std::fprintf(stderr, "table_bench: %s printed no '%s'\n", process_.program().toLocal8Bit().constData(),
                         prefix.toLocal8Bit().constData());
        return line;
    }

    std::optional<std::pair<QString, double>> waitForLineQuietly(const QString& prefix, int limitMs)
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            while (process_.canReadLine()) {
                const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                const double at = NowMs();
                if (line.startsWith(prefix)) return std::make_pair(line, at);
            }
            const qint64 left = limitMs - waited.elapsed();
            if (left <= 0 || process_.state() == QProcess::NotRunning) return std::nullopt;
            process_.waitForReadyRead(static_cast<int>(std::min<qint64>(left, 1000)));
        }
    }

private:
    QProcess process_;
    double startedMs_ = 0;
};

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Setup {
    QString client = QStringLiteral(PEXADU_BENCH_CLIENT);
    QString server = QStringLiteral(PEXADU_BENCH_SERVER);
    QString bare = QStringLiteral(PEXADU_BENCH_BARE);
    bool offscreen = false;
    int runs = 5;
    int windows = 5;
    int hands = 1;
    QString base;  // another build of the client, measured beside it at start-up and while seated
};

class Bench {
public:
    explicit Bench(const Setup& setup) : setup_(setup)
    {
        QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The record file lives beside the program: the client runs from a copy of its own.
        client_ = programDir_.path() + "/pexadu";
        QFile::copy(setup.client, client_);
        QFile::setPermissions(client_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!setup.base.isEmpty()) {
            baseClient_ = baseDir_.path() + "/pexadu";
            QFile::copy(setup.base, baseClient_);
            QFile::setPermissions(baseClient_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("XDG_RUNTIME_DIR", runtime_.path());
        env_.insert("PEXADU_DIALOGS", "log");
        startDisplay();
    }

    ~Bench()
    {
        for (auto* xvfb : {&xvfb_, &caretXvfb_, &baseXvfb_}) {
            if (!*xvfb) continue;
            (*xvfb)->kill();
            (*xvfb)->waitForFinished(10000);
        }
    }

    bool startUp();
    bool seated();
    bool hands();

private:
    // An Xvfb of its own on a free display: the display's number, or empty.
    static QString startXvfb(std::unique_ptr<QProcess>& xvfb)
    {
        xvfb = std::make_unique<QProcess>();
        xvfb->setProcessChannelMode(QProcess::SeparateChannels);
        xvfb->start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        xvfb->waitForStarted(10000);
        QString display;
        for (int i = 0; i < 30 && display.isEmpty(); ++i) {
            if (xvfb->waitForReadyRead(1000)) display = QString::fromLatin1(xvfb->readLine()).trimmed();
        }
        return display;
    }

    void startDisplay()
    {
        if (!setup_.offscreen && !QStandardPathsFind("Xvfb").isEmpty()) {
            const QString display = startXvfb(xvfb_);
            if (!display.isEmpty()) {
                env_.insert("DISPLAY", ":" + display);
                env_.insert("QT_QPA_PLATFORM", "xcb");
                std::printf("display: Xvfb :%s\n", display.toLatin1().constData());
                // The window with a blinking caret keeps the keyboard focus only on a display where
                // no other window takes it.
                caretEnv_ = env_;
                const QString caret = startXvfb(caretXvfb_);
                if (!caret.isEmpty()) caretEnv_.insert("DISPLAY", ":" + caret);
                // The second client's window takes the focus of a display of its own too.
                baseEnv_ = baseEnvironment();
                if (!setup_.base.isEmpty()) {
                    const QString base = startXvfb(baseXvfb_);
                    if (!base.isEmpty()) baseEnv_.insert("DISPLAY", ":" + base);
                }
                return;
            }
        }
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        caretEnv_ = env_;
        baseEnv_ = baseEnvironment();
        std::printf("display: offscreen\n");
    }

    // The second client's lobby link and single-instance lock live in a folder of their own, so
    // that the two clients do not find each other.
    QProcessEnvironment baseEnvironment()
    {
        QFile::setPermissions(baseRuntime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = env_;
        env.insert("XDG_RUNTIME_DIR", baseRuntime_.path());
        return env;
    }

    static QString QStandardPathsFind(const QString& name)
    {
        for (const QString& dir : qEnvironmentVariable("PATH").split(u':'))
            if (QFile::exists(dir + "/" + name)) return dir + "/" + name;
        return {};
    }

    std::unique_ptr<Peer> server(const QStringList& extra, QString& port)
    {
        QStringList arguments{"--port", "0"};
        arguments << extra;
        auto peer = std::make_unique<Peer>(setup_.server, arguments, env_);
        const auto listening = peer->waitForLine("listening", 30000);
        if (!listening) return nullptr;
        port = listening->first.section(u' ', 1, 1);
        return peer;
    }

    // The client as the lobby's stand-in starts it, through the exec stamp.
    struct TableClient {
        std::unique_ptr<Peer> lobby;
        QString stamp;
        qint64 pid = 0;
        double execMs = 0;
        // The exec's moment and the process id, once the stamp is there.
        bool read()
        {
            for (int tries = 0; tries < 600 && pid == 0; ++tries) {
                QFile file(stamp);
                if (file.open(QIODevice::ReadOnly)) {
                    const QStringList words = QString::fromLatin1(file.readAll()).split(u' ', Qt::SkipEmptyParts);
                    if (words.size() == 2) {
                        execMs = words[0].toDouble() / 1e6;
                        pid = words[1].trimmed().toLongLong();
                    }
                }
                if (pid == 0) QThread::msleep(100);
            }
            return pid != 0;
        }
    };

    std::unique_ptr<TableClient> client(const QString& port, bool base = false)
    {
        const QString line = QStringLiteral("bench$TICKET-1$127.0.0.1$%1$测试厅$0$$0$$$0$Varlo山庄$$0$0$").arg(port);
        auto c = std::make_unique<TableClient>();
        c->stamp = programDir_.path() + QStringLiteral("/stamp-%1").arg(++clients_);
        QProcessEnvironment env = base ? baseEnv_ : env_;
        env.insert("PEXADU_BENCH_EXEC", base ? baseClient_ : client_);
        env.insert("PEXADU_BENCH_STAMP", c->stamp);
        c->lobby = std::make_unique<Peer>(QStringLiteral(PEXADU_BENCH_LOBBY),
                                          QStringList{"--caption", QStringLiteral("Varlo山庄"), "--client",
                                                      QStringLiteral(PEXADU_BENCH_STAMPER), "--", line},
                                          env);
        return c;
    }

    std::unique_ptr<Peer> bare(const QStringList& options = {})
    {
        return std::make_unique<Peer>(setup_.bare, options, options.contains("--caret") ? caretEnv_ : env_);
    }

    static void sleepUntil(double ms)
    {
        const double now = NowMs();
        if (ms > now) QThread::usleep(static_cast<unsigned long>((ms - now) * 1000));
    }

    Setup setup_;
    int clients_ = 0;
    QTemporaryDir runtime_;
    QTemporaryDir programDir_;
    QString client_;
    QProcessEnvironment env_;
    std::unique_ptr<QProcess> xvfb_;
    std::unique_ptr<QProcess> caretXvfb_;
    QProcessEnvironment caretEnv_;
    QTemporaryDir baseDir_;
    QTemporaryDir baseRuntime_;
    QString baseClient_;
    std::unique_ptr<QProcess> baseXvfb_;
    QProcessEnvironment baseEnv_;
};

const QStringList kQuickHand{"--turn-seconds", "3", "--timeout-limit", "1", "--start-seconds", "1",
                             "--bot-ms", "50", "--grace-seconds", "10"};

// One start-up of a client from exec to the deal: exec to the login frame, CPU and page faults.
struct StartUpRun {
    double loginMs = 0;
    Usage usage;
};

bool Bench::startUp()
{
    std::vector<double> login, bareReady, dealCpu, bareCpu, dealFaults, bareFaults;
    std::vector<double> baseLogin, baseCpu, baseFaults, loginRatio, cpuRatio;
    const auto startOnce = [this](bool base) -> std::optional<StartUpRun> {
        QString port;
        auto srv = server(QStringList(kQuickHand) << "--hands" << "1", port);
        if (!srv) return std::nullopt;
        auto table = client(port, base);
        const auto first = srv->waitForLine("frame ", 60000);
        if (!first || !table->read()) return std::nullopt;
        StartUpRun r;
        r.loginMs = first->second - table->execMs;
        if (!srv->waitForLine("deal 1", 60000)) return std::nullopt;
        r.usage = UsageOf(table->pid);
        return r;
    };
    for (int run = 0; run < setup_.runs; ++run) {
        {
            auto window = bare();
            const auto ready = window->waitForLine("ready", 60000);
            if (!ready) return false;
            bareReady.push_back(ready->second - window->startedMs());
            sleepUntil(window->startedMs() + 2000);
            const Usage u = UsageOf(window->pid());
            bareCpu.push_back(u.cpuMs);
            bareFaults.push_back(u.faults);
        }
        const auto run1 = startOnce(false);
        if (!run1) return false;
        login.push_back(run1->loginMs);
        const Usage u = run1->usage;
        dealCpu.push_back(u.cpuMs);
        dealFaults.push_back(u.faults);
        if (baseClient_.isEmpty()) continue;
        const auto baseRun = startOnce(true);
        if (!baseRun) return false;
        baseLogin.push_back(baseRun->loginMs);
        baseCpu.push_back(baseRun->usage.cpuMs);
        baseFaults.push_back(baseRun->usage.faults);
        loginRatio.push_back(baseRun->loginMs > 0 ? login.back() / baseRun->loginMs : 0);
        cpuRatio.push_back(baseRun->usage.cpuMs > 0 ? u.cpuMs / baseRun->usage.cpuMs : 0);
    }
    const double l = Median(login), b = Median(bareReady), c = Median(dealCpu), bc = Median(bareCpu);
    std::printf("start-up (medians of %d runs)\n", setup_.runs);
    std::printf("  exec to the login frame at the server  %7.1f ms   bare window exec to first tick %7.1f ms   ratio %.2f\n",
                l, b, b > 0 ? l / b : 0.0);
    std::printf("  client CPU by the deal                 %7.1f ms   bare window CPU 2 s after exec %7.1f ms   ratio %.2f\n",
                c, bc, bc > 0 ? c / bc : 0.0);
    const double f = Median(dealFaults), bf = Median(bareFaults);
    std::printf("  client page faults by the deal         %7.0f      bare window faults 2 s after exec %7.0f      ratio %.2f\n",
                f, bf, bf > 0 ? f / bf : 0.0);
    if (!baseClient_.isEmpty()) {
        const double bl = Median(baseLogin), bcpu = Median(baseCpu), bfl = Median(baseFaults);
        std::printf("  base build (%s)\n", setup_.base.toLocal8Bit().constData());
        std::printf("  exec to the login frame at the server  %7.1f ms   client / base %.2f (median of runs %.2f)   base / bare %.2f\n",
                    bl, bl > 0 ? l / bl : 0.0, Median(loginRatio), b > 0 ? bl / b : 0.0);
        std::printf("  CPU by the deal                        %7.1f ms   client / base %.2f (median of runs %.2f)   base / bare %.2f\n",
                    bcpu, bcpu > 0 ? c / bcpu : 0.0, Median(cpuRatio), bc > 0 ? bcpu / bc : 0.0);
        std::printf("  page faults by the deal                %7.0f      client / base %.2f\n", bfl, bfl > 0 ? f / bfl : 0.0);
    }
    return true;
}

bool Bench::seated()
{
    QString port;
    auto srv = server({"--start-seconds", "3600", "--bot-ms", "50"}, port);
    if (!srv) return false;
    auto table = client(port);
    auto window = bare();
    auto label = bare({"--label"});
    auto caret = bare({"--caret"});
    if (!srv->waitForLine("seated", 60000) || !window->waitForLine("ready", 60000) || !label->waitForLine("ready", 60000) ||
        !caret->waitForLine("ready", 60000) || !table->read())
        return false;
    // The second client, on a server of its own.
    QString basePort;
    std::unique_ptr<Peer> baseSrv;
    std::unique_ptr<TableClient> baseTable;
    if (!setup_.base.isEmpty()) {
        baseSrv = server({"--start-seconds", "3600", "--bot-ms", "50"}, basePort);
        if (!baseSrv) return false;
        baseTable = client(basePort, true);
        if (!baseSrv->waitForLine("seated", 60000) || !baseTable->read()) return false;
    }
    // Let the start-up settle before the first window.
    sleepUntil(NowMs() + 3000);
    std::printf("seated, waiting for a deal (%d windows of 2 s)\n", setup_.windows);
    std::printf("  %-8s %10s %10s %10s %10s %8s %8s %8s %8s %8s\n", "window", "client ms", "bare ms", "label ms", "caret ms",
                "c/bare", "c/caret", "c wake/s", "b wake/s", "k wake/s");
    Usage tc{}, tb{}, tl{}, tk{}, tn{};
    std::vector<double> ratios, caretRatios, baseRatios;
    for (int w = 1; w <= setup_.windows; ++w) {
        const double start = NowMs();
        const Usage c0 = UsageOf(table->pid), b0 = UsageOf(window->pid()), l0 = UsageOf(label->pid()),
                    k0 = UsageOf(caret->pid());
        const Usage n0 = baseTable ? UsageOf(baseTable->pid) : Usage{};
        sleepUntil(start + 2000);
        const Usage n = baseTable ? UsageOf(baseTable->pid) - n0 : Usage{};
        const Usage c = UsageOf(table->pid) - c0, b = UsageOf(window->pid()) - b0, l = UsageOf(label->pid()) - l0,
                    k = UsageOf(caret->pid()) - k0;
        const double seconds = (NowMs() - start) / 1000;
        tc.cpuMs += c.cpuMs, tb.cpuMs += b.cpuMs, tl.cpuMs += l.cpuMs, tk.cpuMs += k.cpuMs;
        tc.switches += c.switches, tb.switches += b.switches, tk.switches += k.switches;
        ratios.push_back(b.cpuMs > 0 ? c.cpuMs / b.cpuMs : 0);
        caretRatios.push_back(k.cpuMs > 0 ? c.cpuMs / k.cpuMs : 0);
        std::printf("  %-8d %10.2f %10.2f %10.2f %10.2f %8.2f %8.2f %8.1f %8.1f %8.1f", w, c.cpuMs, b.cpuMs, l.cpuMs,
                    k.cpuMs, ratios.back(), caretRatios.back(), c.switches / seconds, b.switches / seconds,
                    k.switches / seconds);
        if (baseTable) {
            tn.cpuMs += n.cpuMs, tn.switches += n.switches;
            baseRatios.push_back(n.cpuMs > 0 ? c.cpuMs / n.cpuMs : 0);
            std::printf("   base %7.2f ms  n/bare %5.2f  n/caret %5.2f  c/base %5.2f  n wake/s %5.1f", n.cpuMs,
                        b.cpuMs > 0 ? n.cpuMs / b.cpuMs : 0.0, k.cpuMs > 0 ? n.cpuMs / k.cpuMs : 0.0, baseRatios.back(),
                        n.switches / seconds);
        }
        std::printf("\n");
    }
    const double total = setup_.windows * 2.0;
    std::printf("  all: client %.2f %% of a core, bare %.2f %%, bare with a label %.2f %%, bare with a caret %.2f %%; "
                "client / bare %.2f (median window %.2f); client / bare with a caret %.2f (median window %.2f); "
                "wake-ups/s client %.1f, bare %.1f, bare with a caret %.1f\n",
                tc.cpuMs / total / 10, tb.cpuMs / total / 10, tl.cpuMs / total / 10, tk.cpuMs / total / 10,
                tb.cpuMs > 0 ? tc.cpuMs / tb.cpuMs : 0.0, Median(ratios), tk.cpuMs > 0 ? tc.cpuMs / tk.cpuMs : 0.0,
                Median(caretRatios), tc.switches / total, tb.switches / total, tk.switches / total);
    if (baseTable)
        std::printf("  base client %.2f %% of a core: base / bare %.2f, base / bare with a caret %.2f; client / base %.2f "
                    "(median window %.2f); wake-ups/s base %.1f\n",
                    tn.cpuMs / total / 10, tb.cpuMs > 0 ? tn.cpuMs / tb.cpuMs : 0.0, tk.cpuMs > 0 ? tn.cpuMs / tk.cpuMs : 0.0,
                    tn.cpuMs > 0 ? tc.cpuMs / tn.cpuMs : 0.0, Median(baseRatios), tn.switches / total);
    return true;
}

bool Bench::hands()
{
    QString port;
    auto srv = server(QStringList(kQuickHand) << "--hands" << QString::number(setup_.hands), port);
    if (!srv) return false;
    auto table = client(port);
    auto window = bare();
    if (!window->waitForLine("ready", 60000) || !srv->waitForLine("deal 1", 60000) || !table->read()) return false;
    const double start = NowMs();
    const Usage c0 = UsageOf(table->pid), b0 = UsageOf(window->pid());
    if (!srv->waitForLine("hands-done", 400000 * setup_.hands)) return false;
    const Usage c = UsageOf(table->pid) - c0, b = UsageOf(window->pid()) - b0;
    const double seconds = (NowMs() - start) / 1000;
    std::printf("quick hands (%d, %.1f s from the first deal to the last hand's end)\n", setup_.hands, seconds);
    std::printf("  client %.2f %% of a core, bare window %.2f %%, client / bare %.2f\n", c.cpuMs / seconds / 10,
                b.cpuMs / seconds / 10, b.cpuMs > 0 ? c.cpuMs / b.cpuMs : 0.0);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    Setup setup;
    const QStringList args = application.arguments();
    QStringList parts{"startup", "seated", "hands"};
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--client" && hasValue) setup.client = args[++i];
        else if (a == "--server" && hasValue) setup.server = args[++i];
        else if (a == "--runs" && hasValue) setup.runs = std::max(1, args[++i].toInt());
        else if (a == "--windows" && hasValue) setup.windows = std::max(1, args[++i].toInt());
        else if (a == "--hands" && hasValue) setup.hands = std::max(1, args[++i].toInt());
        else if (a == "--only" && hasValue) parts = args[++i].split(u',');
        else if (a == "--offscreen") setup.offscreen = true;
        else if (a == "--base" && hasValue) setup.base = args[++i];
        else {
            std::fprintf(stderr, "usage: table_bench [--client PATH] [--server PATH] [--offscreen] [--runs N] [--windows N] "
                                 "[--hands N] [--only startup,seated,hands] [--base PATH]\n");
            return 2;
        }
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("client: %s\n", setup.client.toLocal8Bit().constData());
    Bench bench(setup);
    bool ok = true;
    if (ok && parts.contains("startup")) ok = bench.startUp();
    if (ok && parts.contains("seated")) ok = bench.seated();
    if (ok && parts.contains("hands")) ok = bench.hands();
    if (!ok) std::fprintf(stderr, "table_bench: a peer did not answer in time\n");
    return ok ? 0 : 1;
}
