// The client ended from outside, all on 127.0.0.1: the lobby's stand-in starts it against the
// development server, and SIGTERM or SIGHUP (a desktop's log-out, `kill PID`, a closed terminal)
// goes to the client itself at its table (with the item plug-in too), during the login, at
// start-up, under a modal box and under the box that refuses a second client; or the X display it
// runs on goes away. It ends as when its window is closed, and leaves nothing of its own in its
// runtime folder: neither its picture folder nor its window's endpoint.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "ProcessPeer.h"

namespace pexadu::e2e {
namespace {

using namespace std::chrono_literals;

// Deadlines that only bound a failure: a loaded machine may be slow, never this slow.
constexpr auto kLimit = 60s;
// A refused client has no table to close: its end is short, and a signal that only a closed box
// lets through shows as one that does not end it in this time.
constexpr auto kRefusedEndLimit = 10s;

// Where the client is when its end comes.
enum class Moment {
    AtItsTable,        // seated with three bots, its window brought forward
    DuringTheLogin,    // logged in and seated alone: the table is not full, the window not forward
    AtStartUp,         // as soon as it takes the signals in, before its loop has run
    UnderAModalBox,    // the proxy's refusal shown in a real message box, whose loop runs under it
    RefusedAsASecond,  // another holds the single-instance lock: the refusal in a real box, no table
};

struct Row {
    const char* name;
    Moment moment;
    int signal;           // 0: the X display is killed instead
    bool plugin = false;  // the item plug-in (tools/testplugin) runs, and hears that the game ends
};

const Row kRows[] = {
    {"SigtermAtItsTable", Moment::AtItsTable, SIGTERM},
    {"SighupAtItsTable", Moment::AtItsTable, SIGHUP},
    {"SigtermDuringTheLogin", Moment::DuringTheLogin, SIGTERM},
    {"SighupDuringTheLogin", Moment::DuringTheLogin, SIGHUP},
    {"SigtermAtStartUp", Moment::AtStartUp, SIGTERM},
    {"SighupUnderAModalBox", Moment::UnderAModalBox, SIGHUP},
    {"SigtermUnderTheBoxThatRefusesASecondClient", Moment::RefusedAsASecond, SIGTERM},
    {"SigtermAtItsTableWithTheItemPlugin", Moment::AtItsTable, SIGTERM, true},
    {"TheDisplayKilledAtItsTable", Moment::AtItsTable, 0},
};

// ctest lists a row by its name.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// What a folder holds, by name, but for the sound library's folder: libpulse makes "pulse" in a
// runtime folder that has none yet, as this fresh one has not.
std::string Entries(const QString& folder)
{
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.removeAll(QStringLiteral("pulse"));
    return entries.join(u' ').toStdString();
}

// Whether a process has a handler for the signal, from /proc/PID/status.
bool Catches(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:")) continue;
        bool ok = false;
        const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        return ok && (mask >> (signal - 1) & 1u) != 0;
    }
    return false;
}

class EndSignal : public ::testing::TestWithParam<Row> {
protected:
    QTemporaryDir runtime, tmp;
    // The client's own folder, when the plug-in runs beside it.
    QTemporaryDir programDir;
    int heldLock = -1;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    std::unique_ptr<ProcessPeer> xvfb, proxy, server, lobby;

    ~EndSignal() override
    {
        if (heldLock >= 0) ::close(heldLock);
    }

    // The single-instance lock, held as a running client holds it.
    bool holdTheLock()
    {
        const QString folder = runtime.path() + "/pexadu";
        if (!QDir().mkdir(folder) || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        heldLock = ::open((folder + "/client.lock").toUtf8().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        return heldLock >= 0 && ::flock(heldLock, LOCK_EX | LOCK_NB) == 0;
    }

    // The client and the test plug-in under its plugin/tools folder, readable by all and
    // writable by the owner only, as the loader wants every folder above the library.
    std::optional<QString> placeThePlugin()
    {
        const QString client = programDir.path() + "/pexadu", tools = programDir.path() + "/plugin/tools";
        const auto shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        if (!QFile::copy(BuildPath("app/pexadu"), client) || !QDir().mkpath(tools) ||
            !QFile::copy(BuildPath("tools/testplugin/testplugin/Tessavo.so"), tools + "/Tessavo.so"))
            return std::nullopt;
        QFile::setPermissions(client, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const QString& path : {programDir.path() + "/plugin", tools, tools + "/Tessavo.so"})
            QFile::setPermissions(path, shared);
        return client;
    }

    std::string dumps() const
    {
        QString all;
        for (const ProcessPeer* p : {server.get(), lobby.get()})
            if (p) all += Dump(*p) + "\n==\n";
        return all.toStdString();
    }

    // The client's process id once it has reached the row's moment.
    std::optional<qint64> startAndReach(const Row& row)
    {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("TMPDIR", tmp.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Real boxes under the proxy's and the lock's refusals; elsewhere boxes are only logged.
        if (row.moment != Moment::UnderAModalBox && row.moment != Moment::RefusedAsASecond)
            env.insert("PEXADU_DIALOGS", "log");
        if (row.moment == Moment::RefusedAsASecond && !holdTheLock()) return std::nullopt;
        QString clientPath = BuildPath("app/pexadu");
        if (row.plugin) {
            const auto placed = placeThePlugin();
            if (!placed) return std::nullopt;
            clientPath = *placed;
        }
        if (row.signal == 0) {
            // A display of the test's own: Xvfb picks a free one and names it on stdout.
            xvfb = std::make_unique<ProcessPeer>(
                "Xvfb", QStringList{"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
            const auto number = xvfb->waitForLine("", kLimit);
            if (!number) return std::nullopt;
            env.insert("DISPLAY", ":" + number->trimmed());
            env.insert("QT_QPA_PLATFORM", "xcb");
            // The keyboard library of the X platform reads past a string's end in a way the strict
            // string checks of the sanitizer report; the client's own code keeps them elsewhere.
            if (env.contains("ASAN_OPTIONS"))
                env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":strict_string_checks=0");
        }
        QStringList options{"--port", "0", "--bot-ms", "50", "--start-seconds", "3600"};
        if (row.moment == Moment::DuringTheLogin) options << "--bots" << "0";
        // The user information lets the plug-in run.
        if (row.plugin) options << "--items" << "1";
        server = std::make_unique<ProcessPeer>(BuildPath("tools/devserver/devserver"), options, env);
        const auto listening = server->waitForLine("listening", kLimit);
        if (!listening) return std::nullopt;
        QString proxyFields = QStringLiteral("0$$0$$");
        if (row.moment == Moment::UnderAModalBox) {
            // A proxy that wants another password: its refusal comes once the start-up is over
            // and the table is laid out, while the client logs in.
            const std::uint16_t port = FreePort();
            proxy = std::make_unique<ProcessPeer>(
                "microsocks", QStringList{"-i", "127.0.0.1", "-p", QString::number(port), "-u", "tester", "-P", "right"},
                env);
            if (!proxy->waitForListener(port, kLimit)) return std::nullopt;
            proxyFields = QStringLiteral("5$127.0.0.1$%1$tester$wrong").arg(port);
        }
        // Field 14 switches the plug-in on.
        const QString line = QStringLiteral("tester$TICKET-9$127.0.0.1$%1$测试厅$%2$0$Varlo山庄$$%3$0$")
                                 .arg(listening->section(u' ', 1, 1), proxyFields, row.plugin ? "1" : "0");
        lobby = std::make_unique<ProcessPeer>(
            BuildPath("tools/lobby/lobby"),
            QStringList{"--caption", QStringLiteral("Varlo山庄"), "--client", clientPath, "--", line}, env);
        // The client's start and its handlers raise no event here: /proc is looked at every few
        // milliseconds, and no line of the stand-in is taken meanwhile.
        const auto until = std::chrono::steady_clock::now() + kLimit;
        const auto look = [&](const std::function<bool()>& done) {
            while (!done()) {
                if (!lobby->running() || std::chrono::steady_clock::now() >= until) return false;
                std::this_thread::sleep_for(2ms);
            }
            return true;
        };
        std::optional<qint64> client;
        if (!look([&] { return (client = ChildOf(lobby->processId())).has_value(); })) return std::nullopt;
        switch (row.moment) {
        case Moment::AtItsTable:
            // The full table brings the window forward: the seating and the window's restore
            // each minimise the lobby.
            if (!lobby->waitForLine("0x112 0xf020", kLimit) || !lobby->waitForLine("0x112 0xf020", kLimit))
                return std::nullopt;
            break;
        case Moment::DuringTheLogin:
            if (!server->waitForLine(" client", kLimit)) return std::nullopt;
            break;
        case Moment::AtStartUp:
            if (!look([&] { return Catches(*client, row.signal); })) return std::nullopt;
            break;
        case Moment::UnderAModalBox:
            if (!lobby->waitForErrorLine(QStringLiteral("message [Pexadu]: 代理服务器用户验证失败！"), kLimit))
                return std::nullopt;
            break;
        case Moment::RefusedAsASecond:
            if (!lobby->waitForErrorLine(QStringLiteral("message [警告]: Pexadu已经运行！"), kLimit)) return std::nullopt;
            break;
        }
        // The plug-in has started for the table.
        if (row.plugin && !lobby->waitForErrorLine("testplugin: Initdll ", kLimit)) return std::nullopt;
        return client;
    }
};

TEST_P(EndSignal, TheClientEndsAsWhenItsWindowIsClosedAndLeavesNothingOfItsOwn)
{
    const Row& row = GetParam();
    const auto client = startAndReach(row);
    ASSERT_TRUE(client) << dumps();
    const std::string ownFolder = Entries(runtime.path());
    ASSERT_TRUE(QString::fromStdString(ownFolder).contains("pexadu-gif-") || row.moment == Moment::AtStartUp ||
                row.moment == Moment::RefusedAsASecond)
        << ownFolder;

    if (row.signal != 0) {
        ASSERT_EQ(::kill(static_cast<pid_t>(*client), row.signal), 0);
    } else {
        xvfb.reset();  // ends it and waits for its end
    }
    const auto status = lobby->waitForExit(row.moment == Moment::RefusedAsASecond ? kRefusedEndLimit : kLimit);
    ASSERT_TRUE(status) << dumps();
    if (row.signal != 0) {
        // The orderly end, and the stand-in's, which ends with its client.
        const char* name = row.signal == SIGTERM ? "SIGTERM" : "SIGHUP";
        EXPECT_EQ(*status, 0) << dumps();
        EXPECT_EQ(lobby->seen().last().toStdString(), "exit 0");
        EXPECT_TRUE(lobby->seenErrors().contains(QStringLiteral("pexadu: ending (0): %1 came").arg(name))) << dumps();
        // Only the window's orderly close tells the plug-in that the game ends, and lets it go.
        if (row.plugin) {
            EXPECT_TRUE(lobby->seenErrors().contains("testplugin: InitExit 1")) << dumps();
            EXPECT_TRUE(lobby->seenErrors().contains("testplugin: destroy")) << dumps();
        }
    } else {
        // The window system's own end: a failure, as the stand-in says.
        EXPECT_EQ(*status, 1) << dumps();
        EXPECT_EQ(lobby->seen().last().toStdString(), "exit 1: the client failed");
    }
    // The server saw the seated client go.
    if (row.moment == Moment::AtItsTable || row.moment == Moment::DuringTheLogin) {
        EXPECT_TRUE(server->waitForLine("lost ", kLimit)) << dumps();
    }
    EXPECT_EQ(Entries(runtime.path()), "pexadu");
    // The single-instance lock file stays, as after every end; no window's endpoint does.
    EXPECT_EQ(Entries(runtime.path() + "/pexadu"), "client.lock");
    EXPECT_EQ(Entries(tmp.path()), "");
}

INSTANTIATE_TEST_SUITE_P(Rows, EndSignal, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pexadu::e2e
