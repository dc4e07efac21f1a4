// table_bench [--client PATH] [--server PATH] [--offscreen] [--runs N] [--windows N] [--window-seconds N]
//             [--no-sound] [--hands N] [--only startup,seated,hands] [--base PATH]
//
// The table client against the development server, beside yardsticks that run in the same run on
// 127.0.0.1, so that every figure is a ratio measured under the same load of the machine:
//   start-up   exec to the login frame at the server and the CPU by the program's own moment of
//              being dealt (the client's dealt notice to the lobby), against lean_login: a bare
//              window of the table's size that connects to the same kind of server and writes the
//              login on its 4th 50 ms tick, exec noted by the same stamp (bench/table/lean_login);
//              ratios per run (the two in turns), medians and ranges of --runs runs; the bare
//              50 ms timer window's figures beside them; with --base a second build of the client
//              takes its turn in each run too;
//   seated     the seated client waiting for a deal (its chat box focused), the same client with
//              its music playing through a private PulseAudio daemon's null sink (on a display and
//              a server of its own), the bare window, the bare window that repaints a label every
//              tick and the bare window whose focused line edit blinks its caret, for the same
//              --windows windows of --window-seconds s: CPU and voluntary wake-ups per second;
//              with --base, a second client built from another tree beside them;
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
#include <cstring>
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
    double switches = 0;  // voluntary context switches: the times the process went to sleep and was woken
    double faults = 0;    // minor page faults of the whole process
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
            if (line.startsWith("voluntary_ctxt_switches:")) u.switches += line.split(':').value(1).trimmed().toDouble();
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
    int windowSeconds = 10;
    bool sound = true;  // a seated client with sound beside the silent one, when pulseaudio is installed
    int hands = 1;
    QString base;  // another build of the client, measured beside it at start-up and while seated
};

class Bench {
public:
    explicit Bench(const Setup& setup) : setup_(setup)
    {
        QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The record file lives beside the program: the client runs from a copy of its own, with the
        // sound files in the common folder beside the program's folder.
        QDir().mkpath(programDir_.path() + "/bin");
        QFile::link(QStringLiteral(PEXADU_BENCH_COMMON), programDir_.path() + "/common");
        client_ = programDir_.path() + "/bin/pexadu";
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
        // No sound server for the silent programs: one that does not exist, so none is found or started.
        env_.insert("PULSE_SERVER", "unix:" + runtime_.path() + "/no-pulse");
        startDisplay();
    }

    ~Bench()
    {
        for (auto* xvfb : {&pulse_, &xvfb_, &caretXvfb_, &baseXvfb_, &soundXvfb_}) {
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
                // So does the client with sound.
                soundEnv_ = soundEnvironment();
                if (setup_.sound) {
                    const QString sound = startXvfb(soundXvfb_);
                    if (!sound.isEmpty()) soundEnv_.insert("DISPLAY", ":" + sound);
                }
                return;
            }
        }
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        caretEnv_ = env_;
        baseEnv_ = baseEnvironment();
        soundEnv_ = soundEnvironment();
        std::printf("display: offscreen\n");
    }

    // The client with sound has its own runtime folder too, and a private PulseAudio daemon with
    // a null sink (its state under a HOME of its own) found through PULSE_SERVER.
    QProcessEnvironment soundEnvironment()
    {
        QFile::setPermissions(soundRuntime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = env_;
        env.insert("XDG_RUNTIME_DIR", soundRuntime_.path());
        env.insert("HOME", soundHome_.path());
        env.insert("PULSE_SERVER", "unix:" + soundRuntime_.path() + "/pulse/native");
        return env;
    }

public:
    // Starts the private sound daemon: false when there is none to start or it does not come up.
    bool startSoundServer()
    {
        if (QStandardPathsFind("pulseaudio").isEmpty()) return false;
        pulse_ = std::make_unique<QProcess>();
        pulse_->setProcessEnvironment(soundEnv_);
        pulse_->setProcessChannelMode(QProcess::MergedChannels);
        pulse_->start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes", "--log-target=stderr",
                                     "--log-level=info", "-L", "module-null-sink sink_name=bench", "-L",
                                     "module-native-protocol-unix"});
        if (!pulse_->waitForStarted(10000)) return false;
        QByteArray seen;
        QElapsedTimer waited;
        waited.start();
        while (!seen.contains("Daemon startup complete") && waited.elapsed() < 30000 && pulse_->state() == QProcess::Running) {
            pulse_->waitForReadyRead(1000);
            seen += pulse_->readAll();
        }
        return seen.contains("Daemon startup complete");
    }

private:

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

    enum class Build { Client, Base, WithSound };
    std::unique_ptr<TableClient> client(const QString& port, bool base = false)
    {
        return client(port, base ? Build::Base : Build::Client);
    }
    std::unique_ptr<TableClient> client(const QString& port, Build build)
    {
        const bool base = build == Build::Base;
        const QString line = QStringLiteral("bench$TICKET-1$127.0.0.1$%1$测试厅$0$$0$$$0$Varlo山庄$$0$0$").arg(port);
        auto c = std::make_unique<TableClient>();
        c->stamp = programDir_.path() + QStringLiteral("/stamp-%1").arg(++clients_);
        QProcessEnvironment env = base ? baseEnv_ : build == Build::WithSound ? soundEnv_ : env_;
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
    QTemporaryDir soundRuntime_;
    QTemporaryDir soundHome_;
    std::unique_ptr<QProcess> soundXvfb_;
    std::unique_ptr<QProcess> pulse_;
    QProcessEnvironment soundEnv_;
};

// The client's notice to the lobby that it has been dealt (posted as it shows its hand).
constexpr unsigned kLobbyDealt = 0x467;

const QStringList kQuickHand{"--turn-seconds", "3", "--timeout-limit", "1", "--start-seconds", "1",
                             "--bot-ms", "50", "--grace-seconds", "10"};

// One start-up from exec to the deal: exec to the login frame at the server, CPU and page faults
// at the program's own moment of being dealt.
struct StartUpRun {
    double loginMs = 0;
    Usage usage;
};

// "median (lowest-highest)" of a set of figures.
QByteArray Spread(std::vector<double> v, int decimals)
{
    if (v.empty()) return "-";
    std::sort(v.begin(), v.end());
    return QByteArray::number(Median(v), 'f', decimals) + " (" + QByteArray::number(v.front(), 'f', decimals) + "-" +
           QByteArray::number(v.back(), 'f', decimals) + ")";
}

double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

bool Bench::startUp()
{
    std::vector<double> bareReady, bareCpu, bareFaults;
    std::vector<double> leanLogin, leanCpu, leanFaults;
    std::vector<double> login, dealCpu, dealFaults, loginToLean, cpuToLean, faultsToLean;
    std::vector<double> baseLogin, baseCpu, baseFaults, loginRatio, cpuRatio, baseLoginToLean, baseCpuToLean;
    // The client, as the lobby starts it: CPU when it tells the lobby it has been dealt.
    const auto startOnce = [this](bool base) -> std::optional<StartUpRun> {
        QString port;
        auto srv = server(QStringList(kQuickHand) << "--hands" << "1", port);
        if (!srv) return std::nullopt;
        auto table = client(port, base);
        const auto first = srv->waitForLine("frame ", 60000);
        if (!first || !table->read()) return std::nullopt;
        StartUpRun r;
        r.loginMs = first->second - table->execMs;
        if (!table->lobby->waitForLine(QStringLiteral("0x%1").arg(kLobbyDealt, 0, 16), 60000)) return std::nullopt;
        r.usage = UsageOf(table->pid);
        return r;
    };
    // The lean login, exec noted by the same stamp: CPU when it reads its deal.
    const auto leanOnce = [this]() -> std::optional<StartUpRun> {
        QString port;
        auto srv = server(QStringList(kQuickHand) << "--hands" << "1", port);
        if (!srv) return std::nullopt;
        const QString stamp = programDir_.path() + QStringLiteral("/stamp-%1").arg(++clients_);
        QProcessEnvironment env = env_;
        env.insert("PEXADU_BENCH_EXEC", QStringLiteral(PEXADU_BENCH_LEAN));
        env.insert("PEXADU_BENCH_STAMP", stamp);
        Peer lean(QStringLiteral(PEXADU_BENCH_STAMPER), {port, "bench", "TICKET-1"}, env);
        TableClient stamped;
        stamped.stamp = stamp;
        const auto first = srv->waitForLine("frame ", 60000);
        if (!first || !stamped.read()) return std::nullopt;
        StartUpRun r;
        r.loginMs = first->second - stamped.execMs;
        if (!lean.waitForLine("dealt", 60000)) return std::nullopt;
        r.usage = UsageOf(stamped.pid);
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
        const auto lean = leanOnce();
        if (!lean) return false;
        leanLogin.push_back(lean->loginMs);
        leanCpu.push_back(lean->usage.cpuMs);
        leanFaults.push_back(lean->usage.faults);
        const auto run1 = startOnce(false);
        if (!run1) return false;
        login.push_back(run1->loginMs);
        dealCpu.push_back(run1->usage.cpuMs);
        dealFaults.push_back(run1->usage.faults);
        loginToLean.push_back(Ratio(run1->loginMs, lean->loginMs));
        cpuToLean.push_back(Ratio(run1->usage.cpuMs, lean->usage.cpuMs));
        faultsToLean.push_back(Ratio(run1->usage.faults, lean->usage.faults));
        std::printf("  run %d: login client %.1f ms, lean %.1f ms (%.2f); CPU by the deal client %.1f ms, lean %.1f ms (%.2f)\n",
                    run + 1, run1->loginMs, lean->loginMs, loginToLean.back(), run1->usage.cpuMs, lean->usage.cpuMs,
                    cpuToLean.back());
        if (baseClient_.isEmpty()) continue;
        const auto baseRun = startOnce(true);
        if (!baseRun) return false;
        baseLogin.push_back(baseRun->loginMs);
        baseCpu.push_back(baseRun->usage.cpuMs);
        baseFaults.push_back(baseRun->usage.faults);
        loginRatio.push_back(Ratio(login.back(), baseRun->loginMs));
        cpuRatio.push_back(Ratio(run1->usage.cpuMs, baseRun->usage.cpuMs));
        baseLoginToLean.push_back(Ratio(baseRun->loginMs, lean->loginMs));
        baseCpuToLean.push_back(Ratio(baseRun->usage.cpuMs, lean->usage.cpuMs));
    }
    const double l = Median(login), ll = Median(leanLogin), b = Median(bareReady);
    const double c = Median(dealCpu), lc = Median(leanCpu), bc = Median(bareCpu);
    const double f = Median(dealFaults), lf = Median(leanFaults), bf = Median(bareFaults);
    std::printf("start-up (medians of %d runs; the yardstick is lean_login, a bare window of the table's size that\n"
                "connects to the same server and writes the login on its 4th 50 ms tick; ratios per run, median (range))\n",
                setup_.runs);
    std::printf("  exec to the login frame at the server  client %7.1f ms   lean_login %7.1f ms   client / lean %s   goal <= 1.15\n",
                l, ll, Spread(loginToLean, 2).constData());
    std::printf("  CPU by its own deal                    client %7.1f ms   lean_login %7.1f ms   client / lean %s   goal <= 1.50\n",
                c, lc, Spread(cpuToLean, 2).constData());
    std::printf("  page faults by its own deal            client %7.0f      lean_login %7.0f      client / lean %s\n", f, lf,
                Spread(faultsToLean, 2).constData());
    std::printf("  (the bare 50 ms timer window: exec to its first tick %.1f ms, CPU 2 s after exec %.1f ms, %.0f faults)\n", b,
                bc, bf);
    if (!baseClient_.isEmpty()) {
        const double bl = Median(baseLogin), bcpu = Median(baseCpu), bfl = Median(baseFaults);
        std::printf("  base build (%s)\n", setup_.base.toLocal8Bit().constData());
        std::printf("  exec to the login frame at the server  %7.1f ms   client / base %.2f (median of runs %.2f)   base / lean %s\n",
                    bl, Ratio(l, bl), Median(loginRatio), Spread(baseLoginToLean, 2).constData());
        std::printf("  CPU by its own deal                    %7.1f ms   client / base %.2f (median of runs %.2f)   base / lean %s\n",
                    bcpu, Ratio(c, bcpu), Median(cpuRatio), Spread(baseCpuToLean, 2).constData());
        std::printf("  page faults by its own deal            %7.0f      client / base %.2f\n", bfl, Ratio(f, bfl));
    }
    return true;
}

bool Bench::seated()
{
    // Each program measured in the same windows: its name, its process and what it is judged by.
    struct Watched {
        Watched(const char* n, qint64 p) : name(n), pid(p) {}
        const char* name;
        qint64 pid;
        Usage total{};
        std::vector<double> cpu, wakeUps;
    };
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
    // The client as a player has it, with its music playing from start-up, on a server of its own.
    QString soundPort;
    std::unique_ptr<Peer> soundSrv;
    std::unique_ptr<TableClient> soundTable;
    if (setup_.sound) {
        if (!startSoundServer()) {
            std::printf("seated: no private PulseAudio daemon could be started; no run with sound\n");
        } else {
            soundSrv = server({"--start-seconds", "3600", "--bot-ms", "50"}, soundPort);
            if (!soundSrv) return false;
            soundTable = client(soundPort, Build::WithSound);
            if (!soundSrv->waitForLine("seated", 60000) || !soundTable->read()) return false;
        }
    }
    std::vector<Watched> all{{"client", table->pid}, {"bare", window->pid()}, {"label", label->pid()}, {"caret", caret->pid()}};
    if (soundTable) all.push_back({"sound", soundTable->pid});
    if (baseTable) all.push_back({"base", baseTable->pid});
    const auto find = [&all](const char* name) -> Watched* {
        for (Watched& w : all)
            if (std::strcmp(w.name, name) == 0) return &w;
        return nullptr;
    };
    // Let the start-up settle before the first window.
    sleepUntil(NowMs() + 3000);
    const double windowMs = setup_.windowSeconds * 1000.0;
    std::printf("seated, waiting for a deal (%d windows of %d s; CPU in ms a window, voluntary wake-ups a second)\n"
                "  client: the silent client, its chat box focused; sound: the same client with its music playing\n"
                "  through a private PulseAudio daemon's null sink; bare: a 50 ms timer window; label: one that repaints a\n"
                "  label each tick; caret: one whose focused line edit blinks its caret%s\n",
                setup_.windows, setup_.windowSeconds, baseTable ? "; base: the --base build" : "");
    std::printf("  %-6s", "window");
    for (const Watched& w : all) std::printf(" %9s %6s", w.name, "wake/s");
    std::printf(" %8s %8s%s\n", "c/caret", "c/bare", soundTable ? "  s/caret" : "");
    std::vector<double> caretRatios, bareRatios, soundRatios, baseRatios;
    double seconds = 0;
    for (int w = 1; w <= setup_.windows; ++w) {
        const double start = NowMs();
        std::vector<Usage> before;
        for (const Watched& m : all) before.push_back(UsageOf(m.pid));
        sleepUntil(start + windowMs);
        const double elapsed = (NowMs() - start) / 1000;
        seconds += elapsed;
        std::printf("  %-6d", w);
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Usage u = UsageOf(all[i].pid) - before[i];
            all[i].total.cpuMs += u.cpuMs;
            all[i].total.switches += u.switches;
            all[i].cpu.push_back(u.cpuMs);
            all[i].wakeUps.push_back(u.switches / elapsed);
            std::printf(" %9.2f %6.1f", u.cpuMs, u.switches / elapsed);
        }
        const double c = find("client")->cpu.back(), k = find("caret")->cpu.back(), b = find("bare")->cpu.back();
        caretRatios.push_back(Ratio(c, k));
        bareRatios.push_back(Ratio(c, b));
        std::printf(" %8.2f %8.2f", caretRatios.back(), bareRatios.back());
        if (Watched* sound = find("sound")) {
            soundRatios.push_back(Ratio(sound->cpu.back(), k));
            std::printf(" %8.2f", soundRatios.back());
        }
        if (Watched* base = find("base")) baseRatios.push_back(Ratio(c, base->cpu.back()));
        std::printf("\n");
    }
    std::printf("  all windows (%% of a core, voluntary wake-ups/s):");
    for (const Watched& m : all)
        std::printf(" %s %.3f %% %.1f/s;", m.name, m.total.cpuMs / seconds / 10, m.total.switches / seconds);
    std::printf("\n");
    const Watched& c = *find("client");
    const Watched& k = *find("caret");
    const Watched& b = *find("bare");
    std::printf("  silent client / caret window %.2f (windows %s)   goal <= 1.10\n", Ratio(c.total.cpuMs, k.total.cpuMs),
                Spread(caretRatios, 2).constData());
    std::printf("  silent client / bare window  %.2f (windows %s); caret window / bare window %.2f\n",
                Ratio(c.total.cpuMs, b.total.cpuMs), Spread(bareRatios, 2).constData(), Ratio(k.total.cpuMs, b.total.cpuMs));
    if (Watched* sound = find("sound"))
        std::printf("  client with sound / caret window %.2f (windows %s); with sound / silent %.2f\n",
                    Ratio(sound->total.cpuMs, k.total.cpuMs), Spread(soundRatios, 2).constData(),
                    Ratio(sound->total.cpuMs, c.total.cpuMs));
    if (Watched* base = find("base"))
        std::printf("  client / base %.2f (windows %s); base / caret window %.2f\n", Ratio(c.total.cpuMs, base->total.cpuMs),
                    Spread(baseRatios, 2).constData(), Ratio(base->total.cpuMs, k.total.cpuMs));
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
    std::printf("  client %.2f %% of a core, bare window %.2f %%, client / bare %.2f   goal <= 2.50; voluntary wake-ups/s "
                "client %.1f, bare %.1f\n",
                c.cpuMs / seconds / 10, b.cpuMs / seconds / 10, Ratio(c.cpuMs, b.cpuMs), c.switches / seconds,
                b.switches / seconds);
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
        else if (a == "--window-seconds" && hasValue) setup.windowSeconds = std::max(1, args[++i].toInt());
        else if (a == "--no-sound") setup.sound = false;
        else if (a == "--hands" && hasValue) setup.hands = std::max(1, args[++i].toInt());
        else if (a == "--only" && hasValue) parts = args[++i].split(u',');
        else if (a == "--offscreen") setup.offscreen = true;
        else if (a == "--base" && hasValue) setup.base = args[++i];
        else {
            std::fprintf(stderr, "usage: table_bench [--client PATH] [--server PATH] [--offscreen] [--runs N] [--windows N] "
                                 "[--window-seconds N] [--no-sound] [--hands N] [--only startup,seated,hands] [--base PATH]\n");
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
