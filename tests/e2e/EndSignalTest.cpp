// The client ended from outside, all on 127.0.0.1: the lobby's stand-in starts it against the
// development server, and SIGTERM or SIGHUP (a desktop's log-out, `kill PID`, a closed terminal)
// goes to the client itself at its table, during the login, at start-up and under a modal box;
// or the X display it runs on goes away. It ends as when its window is closed, and leaves
// nothing of its own in its runtime folder: neither its picture folder nor its window's endpoint.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "ProcessPeer.h"

namespace pexadu::e2e {
namespace {

using namespace std::chrono_literals;

// Deadlines that only bound a failure: a loaded machine may be slow, never this slow.
constexpr auto kLimit = 60s;

// Where the client is when its end comes.
enum class Moment {
    AtItsTable,       // seated with three bots, its window brought forward
    DuringTheLogin,   // logged in and seated alone: the table is not full, the window not forward
    AtStartUp,        // as soon as it takes the signals in, before its loop has run
    UnderAModalBox,   // the proxy's refusal shown in a real message box, whose loop runs under it
};

struct Row {
    const char* name;
    Moment moment;
    int signal;  // 0: the X display is killed instead
};

const Row kRows[] = {
    {"SigtermAtItsTable", Moment::AtItsTable, SIGTERM},
    {"SighupAtItsTable", Moment::AtItsTable, SIGHUP},
    {"SigtermDuringTheLogin", Moment::DuringTheLogin, SIGTERM},
    {"SighupDuringTheLogin", Moment::DuringTheLogin, SIGHUP},
    {"SigtermAtStartUp", Moment::AtStartUp, SIGTERM},
    {"SighupUnderAModalBox", Moment::UnderAModalBox, SIGHUP},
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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    std::unique_ptr<ProcessPeer> xvfb, proxy, server, lobby;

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
        // A real box under the proxy's refusal; elsewhere boxes are only logged.
        if (row.moment != Moment::UnderAModalBox) env.insert("PEXADU_DIALOGS", "log");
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
        const QString line = QStringLiteral("tester$TICKET-9$127.0.0.1$%1$测试厅$%2$0$Varlo山庄$$0$0$")
                                 .arg(listening->section(u' ', 1, 1), proxyFields);
        lobby = std::make_unique<ProcessPeer>(
            BuildPath("tools/lobby/lobby"),
            QStringList{"--caption", QStringLiteral("Varlo山庄"), "--client", BuildPath("app/pexadu"), "--", line}, env);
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
        }
        return client;
    }
};

TEST_P(EndSignal, TheClientEndsAsWhenItsWindowIsClosedAndLeavesNothingOfItsOwn)
{
    const Row& row = GetParam();
    const auto client = startAndReach(row);
    ASSERT_TRUE(client) << dumps();
    const std::string ownFolder = Entries(runtime.path());
    ASSERT_TRUE(QString::fromStdString(ownFolder).contains("pexadu-gif-") || row.moment == Moment::AtStartUp)
        << ownFolder;

    if (row.signal != 0) {
        ASSERT_EQ(::kill(static_cast<pid_t>(*client), row.signal), 0);
    } else {
        xvfb.reset();  // ends it and waits for its end
    }
    const auto status = lobby->waitForExit(kLimit);
    ASSERT_TRUE(status) << dumps();
    if (row.signal != 0) {
        // The orderly end, and the stand-in's, which ends with its client.
        const char* name = row.signal == SIGTERM ? "SIGTERM" : "SIGHUP";
        EXPECT_EQ(*status, 0) << dumps();
        EXPECT_EQ(lobby->seen().last().toStdString(), "exit 0");
        EXPECT_TRUE(lobby->seenErrors().contains(QStringLiteral("pexadu: ending (0): %1 came").arg(name))) << dumps();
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
