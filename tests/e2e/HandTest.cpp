// Whole hands end to end, all on 127.0.0.1: the lobby's stand-in starts the client against the
// development server and its three bots; the client is dealt, plays every one of its turns by
// time-out (away mode after the first makes the rest quick), is settled, gets ready by its
// continue countdown and goes on to the next hand, its boards one sum with the server's amounts;
// a link dropped mid-hand is restored; a client late past the server's deadline follows what the
// server did for it.
#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <array>
#include <cstdlib>
#include <map>
#include <optional>

#include "ProcessPeer.h"
#include "platform/Gbk.h"

namespace pexadu::e2e {
namespace {

using namespace std::chrono_literals;

// Deadlines that only bound a failure: a loaded machine may be slow, never this slow.
constexpr auto kStartLimit = 60s;
// A hand of some 60 turns takes about a minute: each of the client's own turns runs out two
// seconds after it starts even in away mode, and each card another seat lays takes the client
// a fifth of a second to move. On two cores shared with four busy loops it took up to 165 s.
constexpr auto kHandLimit = 600s;

QString BuiltClient() { return BuildPath("app/pexadu"); }
QString DevServer() { return BuildPath("tools/devserver/devserver"); }
QString Lobby() { return BuildPath("tools/lobby/lobby"); }

// Each run has its own runtime folder and its own copy of the client: the record file
// "info.varlo" lives beside the program, so runs side by side must not share a folder.
struct Sandbox {
    QTemporaryDir runtime;
    QTemporaryDir programDir;
    QString client = programDir.path() + "/pexadu";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    Sandbox()
    {
        QFile::copy(BuiltClient(), client);
        QFile::setPermissions(client, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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

struct HandRun {
    Sandbox sandbox;
    std::unique_ptr<ProcessPeer> server;
    std::unique_ptr<ProcessPeer> lobby;
    QString seat;
    QString seatBit;

    // A turn of 3 s (2 or less would count as 10 on the client), away mode after the first
    // time-out, the first hand a second after the table is full, quick bots, and a server that
    // waits a minute past the client's own countdown before it would play for it, so that a
    // client slowed by a loaded machine still plays its own turns.
    void start(int hands, int startSeconds = 1, const QStringList& more = {"--grace-seconds", "60"})
    {
        server = std::make_unique<ProcessPeer>(
            DevServer(),
            QStringList{"--port", "0", "--turn-seconds", "3", "--timeout-limit", "1", "--start-seconds",
                        QString::number(startSeconds), "--bot-ms", "50", "--hands", QString::number(hands)} + more,
            sandbox.environment);
        auto listening = server->waitForLine("listening", kStartLimit);
        ASSERT_TRUE(listening);
        const QString port = listening->section(u' ', 1, 1);
        lobby = std::make_unique<ProcessPeer>(
            Lobby(), QStringList{"--caption", QStringLiteral("Varlo山庄"), "--client", sandbox.client, "--", PlayingLine(port)},
            sandbox.environment);
        ASSERT_TRUE(lobby->started());
        auto seated = server->waitForLine(" client", kStartLimit);
        ASSERT_TRUE(seated) << Dump(*server).toStdString();
        seat = seated->section(u' ', 1, 1);
        seatBit = QString::number(1 << seat.toInt());
    }

    std::string dumps() const { return (Dump(*server) + "\n==\n" + Dump(*lobby)).toStdString(); }

    // Nothing the client sent was refused, the server never had to play for it, and no hand
    // was cut short.
    void expectCleanServerLog(int hands)
    {
        int ownActions = 0, results = 0;
        for (const QString& line : server->seen()) {
            EXPECT_FALSE(line.startsWith("illegal:")) << line.toStdString();
            EXPECT_NE(line, "timeout " + seat);
            EXPECT_FALSE(line.startsWith("hand-abort") || line.startsWith("hand-capped")) << line.toStdString();
            if (line.startsWith("frame 3 seat " + seatBit + " ")) ++ownActions;
            if (line.startsWith("result ")) ++results;
        }
        EXPECT_GT(ownActions, 0);
        EXPECT_EQ(results, 4 * hands);
        // The ticket never reaches a log.
        for (const QString& line : server->seen() + lobby->seen() + lobby->seenErrors())
            EXPECT_FALSE(line.contains("TICKET-123")) << line.toStdString();
    }
};

// The lines of the eight board lists of each hand in the record file, by hand and list.
using RecordedBoards = std::map<int, std::array<QStringList, 8>>;

RecordedBoards ReadBoards(const QString& text)
{
    RecordedBoards boards;
    int hand = -1;
    static const QRegularExpression section(QStringLiteral("^\\[juNum:([0-9]+)\\]$"));
    static const QRegularExpression line(QStringLiteral("^count\\( ([0-7]) \\)\\( ([0-9]+) \\)=(.*)$"));
    for (const QString& raw : text.split(QRegularExpression("\r?\n"))) {
        if (const auto m = section.match(raw); m.hasMatch()) hand = m.captured(1).toInt();
        const auto m = line.match(raw);
        if (hand < 0 || !m.hasMatch()) continue;
        QStringList& list = boards[hand][std::size_t(m.captured(1).toInt())];
        const int row = m.captured(2).toInt();
        if (row >= 0 && row < 200) {
            while (list.size() <= row) list.append(QString());
            list[row] = m.captured(3).trimmed();
        }
    }
    return boards;
}

// The signed amount of the first line of `list` that starts with `label` ("总分：- 4500金币"
// is -4500); nothing when there is none.
std::optional<qint64> AmountAfter(const QStringList& list, const QString& label)
{
    static const QRegularExpression amount(QStringLiteral("^(-)? *([0-9]+)金币$"));
    for (const QString& l : list) {
        if (!l.startsWith(label)) continue;
        const auto m = amount.match(l.mid(label.size()));
        if (!m.hasMatch()) return std::nullopt;
        return m.captured(1).isEmpty() ? m.captured(2).toLongLong() : -m.captured(2).toLongLong();
    }
    return std::nullopt;
}

TEST(Hand, ThreeHandsInARowAreDealtPlayedSettledAndRecorded)
{
    HandRun run;
    // The demo's room: wealth multiple 5, a winner's service fee 5%.
    run.start(3, 1, {"--grace-seconds", "60", "--wealth-multiple", "5", "--percent", "5"});
    if (::testing::Test::HasFatalFailure()) return;
    for (int hand = 1; hand <= 3; ++hand) {
        const QString number = QString::number(hand);
        ASSERT_TRUE(run.server->waitForLine("deal " + number + " ", kStartLimit + kHandLimit)) << run.dumps();
        // The lobby hears of each deal.
        EXPECT_TRUE(run.lobby->waitForLine("0x467", kStartLimit)) << run.dumps();
        ASSERT_TRUE(run.server->waitForLine("hand-end " + number, kHandLimit)) << run.dumps();
        // The continue countdown readies the client for the next hand. It starts at the close of
        // the settlement, which writes the hand's record section before it returns.
        ASSERT_TRUE(run.server->waitForLine("ready " + run.seat, kStartLimit)) << run.dumps();
    }
    run.expectCleanServerLog(3);

    // The record file beside the program holds the three hands, one section each.
    QString record;
    QFile file(run.sandbox.programDir.path() + "/info.varlo");
    if (file.open(QIODevice::ReadOnly)) record = QString::fromLatin1(file.readAll());
    const auto sections = record.count(QRegularExpression(QStringLiteral("^\\[juNum:[0-9]+\\]"),
                                                          QRegularExpression::MultilineOption));
    EXPECT_EQ(sections, 3) << record.toStdString();
    for (const char* name : {"[juNum:1]", "[juNum:2]", "[juNum:3]"}) EXPECT_TRUE(record.contains(name)) << name;

    // Each board reads as one sum: a seat's final amount is its total (five times its subtotal),
    // less 5% for a winner, whose list names the fee; and it is the amount of the server's line
    // for that seat. The server prints its four result lines of a hand by seat, 0 to 3.
    QFile gbk(run.sandbox.programDir.path() + "/info.varlo");
    ASSERT_TRUE(gbk.open(QIODevice::ReadOnly));
    const RecordedBoards boards = ReadBoards(GbkCodec().decode(gbk.readAll()));
    const QStringList results = run.server->seen().filter(QRegularExpression("^result "));
    ASSERT_EQ(results.size(), 12);
    static const QRegularExpression resultLine("^result ([0-3]) place [1-4] won ([01]) amount ([0-9]+)$");
    for (int hand = 1; hand <= 3; ++hand) {
        ASSERT_TRUE(boards.count(hand)) << hand;
        for (int k = 0; k < 4; ++k) {
            const auto m = resultLine.match(results[(hand - 1) * 4 + k]);
            ASSERT_TRUE(m.hasMatch()) << results[(hand - 1) * 4 + k].toStdString();
            const bool won = m.captured(2) == "1";
            const qint64 said = m.captured(3).toLongLong();
            const int list = (m.captured(1).toInt() + 4 - run.seat.toInt()) % 4;  // by seat from the player's
            const QStringList& tall = boards.at(hand)[std::size_t(list)];
            const std::string where = "hand " + std::to_string(hand) + " list " + std::to_string(list) + ": " +
                                      tall.join(" | ").toStdString();
            const auto subtotal = AmountAfter(tall, QStringLiteral("小计："));
            const auto total = AmountAfter(tall, QStringLiteral("总分："));
            const auto finalAmount = AmountAfter(tall, QStringLiteral("最终分："));
            ASSERT_TRUE(subtotal && total && finalAmount) << where;
            EXPECT_TRUE(tall.contains(QStringLiteral("财富加倍 ×5"))) << where;
            // The subtotal's sign follows the place (a second place that won cards shows "- 200"),
            // the total's the won flag: their sizes agree.
            EXPECT_EQ(std::abs(*total), std::abs(*subtotal) * 5) << where;
            EXPECT_EQ(tall.contains(QStringLiteral("本局服务费5%")), won) << where;
            EXPECT_EQ(*finalAmount, won ? *total - *total * 5 / 100 : *total) << where;
            EXPECT_EQ(*finalAmount, won ? said : -said) << where << " / " << results[(hand - 1) * 4 + k].toStdString();
            // The short list under it shows the same final line.
            EXPECT_EQ(AmountAfter(boards.at(hand)[std::size_t(list) + 4], QStringLiteral("最终分：")), finalAmount) << where;
        }
    }
}

TEST(Hand, ALinkDroppedMidHandIsRestoredAndTheHandGoesOn)
{
    HandRun run;
    run.start(1);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(run.server->waitForLine("deal 1 ", kStartLimit)) << run.dumps();
    // A few turns in, the server drops the client's connection.
    ASSERT_TRUE(run.server->waitForLine("turn ", kStartLimit)) << run.dumps();
    run.server->write("drop");
    ASSERT_TRUE(run.server->waitForLine("drop " + run.seat, kStartLimit)) << run.dumps();
    // The reconnect driver's first attempt comes three seconds after the loss; the server takes
    // the reconnect request (message 28) with the token and game id and seats the client again.
    ASSERT_TRUE(run.server->waitForLine("reconnect " + run.seat, kStartLimit)) << run.dumps();
    ASSERT_TRUE(run.server->waitForLine("hand-end 1", kHandLimit)) << run.dumps();
    EXPECT_TRUE(run.server->seen().filter(QRegularExpression("^frame 28 ")).size() == 1) << run.dumps();
    run.expectCleanServerLog(1);
}

TEST(Hand, ALinkDroppedBetweenHandsTellsThePlayerAndHandsBackToTheLobby)
{
    HandRun run;
    run.start(1, 3600);  // seated and logged in, with no deal during the test
    if (::testing::Test::HasFatalFailure()) return;
    // The login reply has been handled (the client's own line), and the lobby has had its one
    // restore of the start-up.
    ASSERT_TRUE(run.lobby->waitForErrorLine(QStringLiteral("sysmsg 0: 连接服务器成功！"), kStartLimit)) << run.dumps();
    ASSERT_TRUE(run.lobby->waitForLine("0xf120", kStartLimit)) << run.dumps();
    run.server->write("drop");
    ASSERT_TRUE(run.server->waitForLine("drop " + run.seat, kStartLimit)) << run.dumps();
    // About three seconds later: the notice, and the lobby window restored again.
    ASSERT_TRUE(run.lobby->waitForErrorLine(QStringLiteral("frmOtherExit: 网络已断开,请退出大厅重新登陆游戏"), kStartLimit))
        << run.dumps();
    EXPECT_TRUE(run.lobby->waitForLine("0xf120", kStartLimit)) << run.dumps();
    // No reconnect was tried.
    EXPECT_TRUE(run.server->seen().filter(QRegularExpression("^(frame 28 |reconnect )")).isEmpty()) << run.dumps();
}

// The texts after `prefix` of the lines that start with it, each once where it repeats.
QStringList Course(const QStringList& lines, const QString& prefix)
{
    QStringList course;
    for (const QString& line : lines)
        if (line.startsWith(prefix) && (course.isEmpty() || course.back() != line.mid(prefix.size())))
            course << line.mid(prefix.size());
    return course;
}

// Stalls of one hand, each past the server's deadline (3 s + 1 s + 2 s of grace): the server
// acts for the client, and the client's table follows the server's word. The client's trace
// ("shown" after each turn frame) must retrace the server's truth for its seat ("hand" after each
// event) line by line: no card left in the hand that the server played or gave, no card laid that
// nobody played, no column with a gap, and no frame of the client refused.
TEST(Hand, AClientLatePastTheServersDeadlineFollowsWhatTheServerDidForIt)
{
    HandRun run;
    run.start(1, 1, {"--grace-seconds", "2", "--seed", "7"});
    if (::testing::Test::HasFatalFailure()) return;
    const QString seat = run.seat;
    auto names = [&](const QString& line) { return line.endsWith(" next " + seat) || line == "turn " + seat + " open"; };

    // Stopped: the client is stopped (SIGSTOP) as soon as the server names it, and goes on once
    // the server has acted for it. Its first own turn plays by time-out first, which makes the
    // client quick (away mode) for the rest of the hand.
    ASSERT_TRUE(run.server->waitForLine("frame 3 seat " + run.seatBit + " ", kStartLimit + kHandLimit)) << run.dumps();
    const std::optional<qint64> client = ChildOf(run.lobby->processId());
    ASSERT_TRUE(client);
    bool stalled = false;
    for (int tries = 0; tries < 8 && !stalled; ++tries) {
        std::optional<QString> line;
        while ((line = run.server->waitForLine("turn ", kHandLimit)) && !names(*line)) {
        }
        ASSERT_TRUE(line) << run.dumps();
        ASSERT_EQ(::kill(pid_t(*client), SIGSTOP), 0);
        const auto timeouts = run.server->seen().count("timeout " + seat);
        ASSERT_TRUE(run.server->waitForLine("turn " + seat + " ", kHandLimit)) << run.dumps();
        ASSERT_EQ(::kill(pid_t(*client), SIGCONT), 0);
        // An ask goes out as the turn begins and may leave before the stop: then try the next turn.
        stalled = run.server->seen().count("timeout " + seat) > timeouts;
    }
    ASSERT_TRUE(stalled) << run.dumps();

    // Late: the server holds the client's frames from its naming for a turn of the kind until it
    // has acted for it, as a slow link does; the naming and the server's act then come together.
    const char* const kinds[] = {"play", "ask", "give"};
    for (const char* kind : kinds) run.server->write(QStringLiteral("lag ") + kind);
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(run.server->waitForLine("lag " + seat + " ", kHandLimit)) << run.dumps();
        ASSERT_TRUE(run.server->waitForLine("lag-end " + seat, kHandLimit)) << run.dumps();
    }
    for (const char* kind : kinds)
        EXPECT_TRUE(run.server->seen().contains(QStringLiteral("lag %1 %2").arg(seat, kind))) << kind;

    ASSERT_TRUE(run.server->waitForLine("hand-end 1", kHandLimit)) << run.dumps();
    const QStringList truth = Course(run.server->seen(), "hand " + seat + " ");
    ASSERT_FALSE(truth.isEmpty()) << run.dumps();
    ASSERT_TRUE(run.lobby->waitForErrorLine("shown " + truth.back(), kStartLimit)) << run.dumps();
    const QStringList shown = Course(run.lobby->seenErrors(), "shown ");
    // The trace of the hand starts at its first turn frame; nothing before the deal is traced.
    EXPECT_EQ(shown.join(u'\n').toStdString(), truth.join(u'\n').toStdString());
    const QStringList refused = run.server->seen().filter(QRegularExpression("^(illegal:|hand-abort|hand-capped)"));
    EXPECT_TRUE(refused.isEmpty()) << refused.join(u'\n').toStdString() << "\n" << run.dumps();
}

}  // namespace
}  // namespace pexadu::e2e
