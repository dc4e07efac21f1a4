// Each seat's result counts once a hand, whatever the server sends again: the client as the
// program composes it, the server's frames through its socket and main loop, a lost link and its
// reconnect among them. Gold, the board, the history and the record file hold the server's
// figures, each written once.
#include <gtest/gtest.h>

#include <QStringList>
#include <QtGlobal>
#include <filesystem>
#include <memory>
#include <random>

#include "../game/GameFixture.h"
#include "app/TableWiring.h"
#include "core/IniFile.h"
#include "game/HandRecord.h"
#include "social/HeroBoard.h"
#include "social/ScoreBoard.h"
#include "tests/table/TableTestSupport.h"

namespace pexadu::testing {
namespace {

using Text = std::vector<QString>;
const QString E;

// The client's log lines while it lives.
struct ClientLog {
    static inline QStringList* lines = nullptr;
    QStringList got;
    QtMessageHandler before;
    ClientLog()
    {
        lines = &got;
        before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { lines->append(text); });
    }
    ~ClientLog()
    {
        qInstallMessageHandler(before);
        lines = nullptr;
    }
};

// A hand result: the seat, its place, won or lost, and the amount.
GameFrame ResultOf(std::uint8_t seatBit, std::uint8_t place, bool won, std::uint32_t amount)
{
    GameFrame f{};
    f[frame::MsgNo] = 9;
    f[6] = seatBit;
    f[11] = 100;  // the room base, big-endian
    f[15] = 1;
    f[19] = place;
    f[156] = won ? 1 : 0;
    frame::writeLittleEndian32(f, 161, amount);
    frame::writeLittleEndian32(f, 177, amount);
    return f;
}

// What the server sends: a seat's result, or the link lost and the client back on it.
enum Step { Me, Left, Top, Right, Reconnect };

struct ComposedTable {
    FakeServices fake;
    Client client{fake.services};
    std::unique_ptr<TableWiring> wiring;
    std::filesystem::path dir;

    ComposedTable()
    {
        test::EnsureApplication();
        fake.screen.width = 1280;
        fake.screen.height = 1024;
        client.table.readResource = [](std::int16_t number, const QString& type) -> std::optional<QByteArray> {
            if (type != QLatin1String("GIF")) return std::nullopt;
            return test::StandInGif(number);
        };
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("pexadu-resultset-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        fake.services.programDir = dir;
        client.core.launch.LobbyCaption = QString::fromStdString(kLobby);
        client.core.launch.ServerAddr = {"127.0.0.1", 5000};
        fake.lobby.addWindow(kLobby);
        wiring = std::make_unique<TableWiring>(client);
        test::LayOutTable(client);

        // The link up, the login on it, and the server's answer.
        fake.socket.connectTo("127.0.0.1", 5000);
        fake.socket.acceptConnection();
        client.core.LoginWrittenOnConnection = true;
        client.core.jobs.linkCheck.start();
        client.core.TimerBong->setEnabled(true);
        GameFrame login{};
        login[frame::MsgNo] = 18;
        login[frame::Result] = 1;
        serve(login);
        // The player at seat bit 1 with 50000 gold; left 20000, top 61000, right 100.
        serve(UserInfoFrame(1, 1, "me", 50000));
        serve(UserInfoFrame(1, 2, "left", 20000));
        serve(UserInfoFrame(1, 4, "top", 61000));
        serve(UserInfoFrame(1, 8, "right", 100));
        serve(DealFrame(1, 8, {{S, 8, 15}, {H, 3, 14}, {D, 4, 12}}, 384));
    }
    ~ComposedTable()
    {
        wiring.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // One frame from the server, dispatched by the main loop.
    void serve(const GameFrame& f)
    {
        fake.socket.deliver(std::vector<std::uint8_t>(f.begin(), f.end()));
        fake.loop.advance(200);
    }
    void loseAndRegainTheLink()
    {
        fake.socket.peerCloses();
        fake.loop.advance(100);
        ASSERT_TRUE(client.core.frmReconnect.loaded);
        fake.loop.advance(3000);
        fake.socket.acceptConnection();
        fake.loop.advance(400);
        GameFrame reply{};
        reply[frame::MsgNo] = 29;
        reply[frame::Result] = 1;
        serve(reply);
        ASSERT_TRUE(client.core.LoggedIn);
    }
    void send(Step step)
    {
        // The player loses 300; left, top and right win 100 each.
        switch (step) {
        case Me: serve(ResultOf(1, 4, false, 300)); break;
        case Left: serve(ResultOf(2, 1, true, 100)); break;
        case Top: serve(ResultOf(4, 2, true, 100)); break;
        case Right: serve(ResultOf(8, 3, true, 100)); break;
        case Reconnect: loseAndRegainTheLink(); break;
        }
    }
    Text lines(int list) const { return client.social.Score->State[static_cast<std::size_t>(list)].Items; }
    QString line(int list, std::size_t i) const
    {
        const Text all = lines(list);
        return i < all.size() ? all[i] : QStringLiteral("(none)");
    }
    QString record(const char* section, const char* key) const
    {
        classIniFile ini;
        ini.INIFileName(HandRecordPath(client));
        return ini.GetIniKey(QString::fromLatin1(section), QString::fromLatin1(key));
    }
};

TEST(ResultSet, EachSeatsResultCountsOnceAHandWhateverTheServerSendsAgain)
{
    struct Row {
        const char* name;
        std::vector<Step> steps;
        int seatInAgain;  // results dropped because their seat's result was in
        int setClosed;    // results dropped because the set was complete
    };
    const Row rows[] = {
        {"the same set twice", {Left, Top, Right, Me, Left, Top, Right, Me}, 0, 4},
        {"two results, the link lost, then the whole set again", {Left, Top, Reconnect, Left, Top, Right, Me}, 2, 0},
        {"a seat's result again before the set closes", {Top, Left, Top, Me, Left, Right}, 2, 0},
        {"three results, the link lost, then the whole set again", {Right, Me, Left, Reconnect, Me, Left, Top, Right}, 2, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ComposedTable t;
        ClientLog log;
        for (Step step : row.steps) t.send(step);
        EXPECT_EQ(log.got.filter(QStringLiteral("dropped: that seat's result of the hand is in")).size(), row.seatInAgain)
            << log.got.join('\n').toStdString();
        EXPECT_EQ(log.got.filter(QStringLiteral("dropped: the hand's four results are in")).size(), row.setClosed)
            << log.got.join('\n').toStdString();

        MainFormModel& f = Form(t.client);
        EXPECT_EQ(f.Cash[0].Caption, QStringLiteral("49700金币"));
        EXPECT_EQ(f.Cash[1].Caption, QStringLiteral("20100金币"));
        EXPECT_EQ(f.Cash[2].Caption, QStringLiteral("61100金币"));
        EXPECT_EQ(f.Cash[3].Caption, QStringLiteral("200金币"));
        EXPECT_EQ(t.client.game.UserInfo[0].Losses, 1);
        EXPECT_EQ(t.client.game.UserInfo[2].Wins, 1);

        EXPECT_EQ(t.lines(0), (Text{"初始：50000金币", E, "房间底金：100金币", E, E, E, "  第4名", E, "    平", E,
                                     "总分：- 300金币", E, E, E, "最终分：- 300金币"}));
        EXPECT_EQ(t.lines(1), (Text{"初始：20000金币", E, "房间底金：100金币", E, E, E, "  第1名", E, "    平", E,
                                     "总分：100金币", E, E, "0%", "最终分：100金币"}));
        EXPECT_EQ(t.line(2, 6), QStringLiteral("  第2名"));
        EXPECT_EQ(t.line(3, 6), QStringLiteral("  第3名"));
        for (int list = 2; list <= 3; ++list) EXPECT_EQ(t.lines(list).size(), 15u) << list;
        EXPECT_EQ(t.lines(4), (Text{"最终分：- 300金币"}));
        for (int list = 5; list <= 7; ++list) EXPECT_EQ(t.lines(list), (Text{"最终分：100金币"})) << list;

        const HeroBoardModel& hero = *t.client.social.Hero;
        EXPECT_EQ(hero.Num.Items, (Text{"           1"}));
        EXPECT_EQ(hero.Grade[0].Items, (Text{"-300"}));
        for (std::size_t s = 1; s <= 3; ++s) EXPECT_EQ(hero.Grade[s].Items, (Text{"100"})) << s;
        EXPECT_EQ(hero.sunScore[0], QStringLiteral("-300"));
        EXPECT_EQ(hero.sunScore[3], QStringLiteral("100"));
        EXPECT_EQ(t.client.core.HandNumber, 1);

        // One section, each seat's block in it once.
        EXPECT_EQ(t.record("juNum:1", "count( 0 )"), QStringLiteral("15"));
        EXPECT_EQ(t.record("juNum:1", "count( 1 )"), QStringLiteral("15"));
        EXPECT_EQ(t.record("juNum:1", "count( 0 )( 6 )"), QStringLiteral("第4名"));
        EXPECT_EQ(t.record("juNum:1", "count( 2 )( 6 )"), QStringLiteral("第2名"));
        EXPECT_EQ(t.record("juNum:1", "count( 4 )"), QStringLiteral("1"));
        EXPECT_EQ(t.record("juNum:1", "count( 7 )( 0 )"), QStringLiteral("最终分：100金币"));
        EXPECT_EQ(t.record("juNum:2", "count( 0 )"), QString());
    }
}

// The hand's first result comes while the player's card moves to its column, played by a right
// click on the table: the card stops in the hand, nothing goes out, and a naming after the result
// starts no turn.
TEST(ResultSet, TheResultsEndThePlayersTurnAndATurnFrameAfterThemIsDropped)
{
    ComposedTable t;
    MainFormModel& f = Form(t.client);
    t.serve(TurnFrame(TurnOpen, 8));
    t.serve(TurnFrame(TurnPlay, 1, 8, {S, 7, 60}, 5));
    ASSERT_TRUE(t.client.core.MyTurn);
    const int slot = 0;  // the eight of spades, the one card that fits, raised for the player
    ASSERT_EQ(FaceOf(t.client.table.custom[0].Cards[slot].Code), 8);
    Control& eight = f.cardImage0[t.client.table.custom[0].Cards[slot].ImageIndex];
    const float left = eight.Left;
    ASSERT_LT(eight.Top, t.client.table.HandBaseline);

    const GameFrame first = ResultOf(2, 1, true, 100);
    t.fake.socket.deliverAt(t.fake.loop.nowMs() + 60, std::vector<std::uint8_t>(first.begin(), first.end()));
    f.Pic1.onMouseDown(MouseEvent{kRightButton, 0, 500, 400});
    t.fake.loop.advance(2000);
    EXPECT_FALSE(t.client.core.MyTurn);
    EXPECT_FALSE(f.Operation[0].Visible);
    EXPECT_EQ(t.client.table.custom[0].CardCount, 3);
    EXPECT_TRUE(eight.Visible);
    EXPECT_FLOAT_EQ(eight.Left, left);
    EXPECT_EQ(eight.Top, t.client.table.HandBaseline);
    EXPECT_FALSE(f.Dianpai0[7].Visible);

    t.serve(TurnFrame(TurnPlay, 1, 4, {C, 7, 70}, 5));
    EXPECT_FALSE(t.client.core.MyTurn);
    EXPECT_FALSE(t.client.core.jobs.turnTimer.flag);
    EXPECT_FALSE(f.Dianpai2[6].Visible);
    EXPECT_EQ(t.client.table.custom[2].CardCount, 13);

    t.send(Top);
    t.send(Right);
    t.send(Me);
    EXPECT_EQ(t.client.core.HandNumber, 1);
    EXPECT_EQ(f.Cash[0].Caption, QStringLiteral("49700金币"));
    t.fake.loop.advance(14000);
    int actions = 0, ready = 0;
    for (std::size_t at = 0; at + FRAME_SIZE <= t.fake.socket.sent.size(); at += FRAME_SIZE) {
        actions += t.fake.socket.sent[at + 3] == 3;
        ready += t.fake.socket.sent[at + 3] == 16 && t.fake.socket.sent[at + 15] == 1;
    }
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(ready, 1);
}

}  // namespace
}  // namespace pexadu::testing
