// One whole hand end to end, all on 127.0.0.1: the lobby's stand-in starts the client against
// the development server and its three bots; the client is dealt, plays every one of its turns
// by time-out (away mode after the first makes the rest quick), and the server sees a legal
// hand to its end.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "ProcessPeer.h"

namespace pexadu::e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto kStartLimit = 20s;
// A hand of some 60 turns takes about a minute: each of the client's own turns runs out two
// seconds after it starts even in away mode, and each card another seat lays takes the client
// a fifth of a second to move.
constexpr auto kHandLimit = 150s;

QString Client() { return BuildPath("app/pexadu"); }
QString DevServer() { return BuildPath("tools/devserver/devserver"); }
QString Lobby() { return BuildPath("tools/lobby/lobby"); }

struct Sandbox {
    QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    Sandbox()
    {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("PEXADU_DIALOGS", "log");
    }
};

QString PlayingLine(const QString& port)
{
    return QStringLiteral("tester$TICKET-123$127.0.0.1$%1$测试厅$0$$0$$$0$Varlo山庄$$0$0$").arg(port);
}

QString Dump(const ProcessPeer& peer) { return peer.seen().join('\n') + "\n--\n" + peer.seenErrors().join('\n'); }

TEST(Hand, TheClientIsDealtPlaysEveryTurnByTimeOutAndTheServerSeesAWholeLegalHand)
{
    Sandbox sandbox;
    // A turn of 3 s (2 or less would count as 10 on the client), away mode after the first
    // time-out, the first hand a second after the table is full, quick bots, and a server that
    // waits well past the client's own countdown before it would play for it.
    ProcessPeer server(DevServer(),
                       {"--port", "0", "--turn-seconds", "3", "--timeout-limit", "1", "--start-seconds", "1",
                        "--bot-ms", "50", "--grace-seconds", "10", "--hands", "1"},
                       sandbox.environment);
    auto listening = server.waitForLine("listening", kStartLimit);
    ASSERT_TRUE(listening);
    const QString port = listening->section(u' ', 1, 1);

    ProcessPeer lobby(Lobby(), {"--caption", QStringLiteral("Varlo山庄"), "--client", Client(), "--", PlayingLine(port)},
                      sandbox.environment);
    ASSERT_TRUE(lobby.started());

    auto seated = server.waitForLine(" client", kStartLimit);
    ASSERT_TRUE(seated) << Dump(server).toStdString();
    const QString seat = seated->section(u' ', 1, 1);
    const QString seatBit = QString::number(1 << seat.toInt());

    ASSERT_TRUE(server.waitForLine("deal 1 ", kStartLimit)) << Dump(server).toStdString();
    // The lobby hears of the deal.
    EXPECT_TRUE(lobby.waitForLine("0x467", kStartLimit)) << Dump(lobby).toStdString();

    ASSERT_TRUE(server.waitForLine("hand-end 1", kHandLimit)) << Dump(server).toStdString() << Dump(lobby).toStdString();

    int ownActions = 0, results = 0;
    for (const QString& line : server.seen()) {
        EXPECT_FALSE(line.startsWith("illegal:")) << line.toStdString();
        // The client played every turn itself: the server never had to act for it.
        EXPECT_NE(line, "timeout " + seat);
        EXPECT_FALSE(line.startsWith("hand-abort") || line.startsWith("hand-capped")) << line.toStdString();
        if (line.startsWith("frame 3 seat " + seatBit + " ")) ++ownActions;
        if (line.startsWith("result ")) ++results;
    }
    EXPECT_GT(ownActions, 0);
    EXPECT_EQ(results, 4);

    // The ticket never reaches a log.
    for (const QString& line : server.seen() + lobby.seen() + lobby.seenErrors())
        EXPECT_FALSE(line.contains("TICKET-123")) << line.toStdString();
}

}  // namespace
}  // namespace pexadu::e2e

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
