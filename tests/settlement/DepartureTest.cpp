// Departures and ready marks: a seat emptied, the countdown it starts, the own departure and
// the end of watching; a departure during a settlement, held until the board is written,
// released at the next deal and never stalling the link; ready marks and the table prepared.
#include <QRegularExpression>

#include "SettlementFixture.h"
#include "core/MainLoop.h"
#include "core/Rings.h"
#include "game/Dispatcher.h"
#include "game/PlayerLeft.h"
#include "game/Settlement.h"
#include "social/HeroBoard.h"
#include "social/ScoreBoard.h"
#include "table/Form.h"

namespace pexadu {
namespace {

using test::AccountFrame;
using test::ResultFrame;

// The tests feed departure, result and ready frames to the handlers and then look at who is still
// seated. With a settlement pending, a departure is put in HeldDepartures and applied later. The
// program folder does not exist, so no record file is written.
class Departure : public test::SettlementTest {
protected:
    Departure() { t.fake.services.programDir = dir / "absent"; }

    // Builds message 21 for an account. Byte 8 says whether the name's first byte was raised by
    // one, and byte 11 chooses the length of the countdown.
    GameFrame Left(const QString& account, std::uint8_t antiCheat = 0, std::uint8_t countdown = 0)
    {
        GameFrame f = AccountFrame(21, account);
        f[8] = antiCheat;
        f[11] = countdown;
        return f;
    }
    std::vector<GameFrame> Hand() const
    {
        return {ResultFrame({.seatBit = 1, .won = true}), ResultFrame({.seatBit = 2, .won = false}),
                ResultFrame({.seatBit = 4, .won = false}), ResultFrame({.seatBit = 8, .won = false})};
    }
    // A seat counts as taken while it has a name. Emptying one clears the name and leaves the
    // seat's entry in place.
    bool Seated(int s) const { return !client.table.custom[static_cast<std::size_t>(s)].name.isEmpty(); }
};

TEST_F(Departure, TheLeavingSeatIsEmptiedAndNamedInTheTicker)
{
    // The gold is set first so that the 0 below proves the record was cleared.
    client.game.UserInfo[2].Gold = 900;
    GameFrame f = Left("north");
    OnPlayerLeft(client, f);
    MainFormModel& form = Form(client);
    EXPECT_FALSE(Seated(2));
    EXPECT_EQ(client.game.UserInfo[2].Gold, 0);
    EXPECT_EQ(client.game.UserInfo[2].Nickname, QString());
    EXPECT_EQ(client.core.UserInfoCount, 3);
    EXPECT_EQ(form.Nid[2].Caption, QString());
    ASSERT_EQ(form.Sysmsg[0].Items.size(), 1u);
    // The time cannot be known in advance and its parts may have one digit, so the line is matched
    // by pattern.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^北家退出了游戏 \\d{1,2}:\\d{1,2}:\\d{1,2}$"))
                    .match(form.Sysmsg[0].Items[0]).hasMatch()) << form.Sysmsg[0].Items[0].toStdString();
    EXPECT_EQ(HeroBoard(client).ID[2], QString());
    EXPECT_TRUE(client.core.TimerKeepAlive->enabled());
}

TEST_F(Departure, TheAntiCheatRoomLowersTheFirstByte)
{
    struct Case {
        const char* bytes;
        std::uint8_t antiCheat;
        int emptied;
    } cases[] = {{"xest", 1, 1}, {"west", 0, 1}, {"xest", 0, -1}, {"\x01", 1, -1}};
    // With the flag set, "xest" becomes "west" because x minus one is w. Without it the name is
    // compared as it stands and matches nobody. A first byte of 1 drops to 0 and names no seat.
    for (const Case& c : cases) {
        // The name is put back for each case, since the first two empty the seat.
        client.table.custom[1].name = QStringLiteral("west");
        GameFrame f = Left(QString::fromLatin1(c.bytes), c.antiCheat);
        OnPlayerLeft(client, f);
        EXPECT_EQ(!Seated(1), c.emptied == 1) << c.bytes << int(c.antiCheat);
    }
    // A first byte of 0 in the anti-cheat room names nobody, not even a seat without a name.
    client.table.custom[3].name.clear();
    GameFrame zero = Left(QString(), 1);
    OnPlayerLeft(client, zero);
    // Of the four seats counted at the start, only the first two cases took one off. Putting a
    // name back does not raise the count again.
    EXPECT_EQ(client.core.UserInfoCount, 2);
}

TEST_F(Departure, WhileRoomInfoIsExpectedTheContinueCountdownStarts)
{
    // Byte 11 gives 10 seconds when it is 1 and 15 for the other values tried. Away mode shortens
    // the wait to 1 second even where the byte would give 10.
    struct Case {
        std::uint8_t byte11;
        bool away;
        std::int16_t seconds;
    } cases[] = {{1, false, 10}, {0, false, 15}, {2, false, 15}, {1, true, 1}};
    for (const Case& c : cases) {
        client.game.RoomInfoExpected = true;
        client.core.AwayQuickPlay = c.away;
        client.table.AnNiuDisabled[2] = true;
        // The account matches no seat, so the countdown depends on the expected room information
        // and not on a seat being emptied.
        GameFrame f = Left("nobody", 0, c.byte11);
        OnPlayerLeft(client, f);
        EXPECT_FALSE(client.game.RoomInfoExpected);
        EXPECT_FALSE(client.table.AnNiuDisabled[2]);
        EXPECT_TRUE(client.core.jobs.continueTimer.flag);
        EXPECT_EQ(client.game.CountdownSeconds, c.seconds) << int(c.byte11);
        EXPECT_EQ(Form(client).Number.ForeColor, QColor(Qt::black));
        // Stopping the timer makes the next case prove its own start. The call has also cleared
        // RoomInfoExpected, which is why the loop sets it each time.
        client.core.jobs.continueTimer.stop();
    }
    GameFrame f = Left("nobody");
    OnPlayerLeft(client, f);
    EXPECT_FALSE(client.core.jobs.continueTimer.flag) << "no room information expected, no countdown";
}

TEST_F(Departure, TheOwnDepartureEndsTheProgramAndWatchingEndsWithAMessage)
{
    GameFrame own = Left("me");
    EXPECT_THROW(OnPlayerLeft(client, own), ProgramEnded);
    EXPECT_TRUE(Seated(1));

    client.core.launch.Spectating = true;
    // Outside watching this would start the countdown. Setting it shows that the end of watching
    // takes precedence.
    client.game.RoomInfoExpected = true;
    GameFrame other = Left("east");
    // The exception is caught by hand because its reason has to be checked as well as its type.
    try {
        OnPlayerLeft(client, other);
        FAIL() << "watching goes on";
    } catch (const ProgramEnded& e) {
        EXPECT_EQ(e.reason, EndReason::WatchingEnded);
    }
    // The seat is emptied before the exception leaves the handler, so the model is already up to
    // date when watching ends.
    EXPECT_FALSE(Seated(3));
    EXPECT_FALSE(client.core.jobs.continueTimer.flag);
    ASSERT_EQ(t.fake.dialogs.shown.size(), 1u);
    EXPECT_EQ(t.fake.dialogs.shown[0].text, "有用户退出，旁观结束！");
}

TEST_F(Departure, DuringASettlementItWaitsForTheBoard)
{
    auto hand = Hand();
    // The first result makes the settlement pending, and from then on a departure is held instead
    // of applied.
    OnHandResult(client, hand[0]);
    GameFrame f = Left("north");
    OnPlayerLeft(client, f);
    EXPECT_TRUE(Seated(2)) << "the board is not written yet";
    OnHandResult(client, hand[1]);
    OnHandResult(client, hand[2]);
    OnHandResult(client, hand[3]);
    // The board still names north because the held departure was applied only after the lists were
    // written. Applied at once, it would have cleared the name they need.
    EXPECT_EQ(ScoreBoard(client).ID[2], QStringLiteral("北家"));
    EXPECT_EQ(ScoreBoard(client).State[2].count(), 15);
    EXPECT_FALSE(Seated(2));
    EXPECT_TRUE(client.game.settle.HeldDepartures.empty());
}

TEST_F(Departure, AHeldDepartureIsReleasedAtTheNextDealAndDroppedAtIdle)
{
    auto hand = Hand();
    OnHandResult(client, hand[0]);
    GameFrame f = Left("west");
    OnPlayerLeft(client, f);
    // Starting a new deal releases the departure although only one result came in, so an
    // unfinished settlement cannot hold it for good.
    StartResultsAfresh(client);
    EXPECT_FALSE(Seated(1));

    OnHandResult(client, hand[0]);
    GameFrame g = Left("east");
    OnPlayerLeft(client, g);
    SettlementToIdle(client);
    // Going idle discards the held departure without applying it, so east keeps its name.
    EXPECT_TRUE(Seated(3));
    EXPECT_TRUE(client.game.settle.HeldDepartures.empty());
    EXPECT_FALSE(client.core.SettlementPending);
}

TEST_F(Departure, BetweenResultsItDoesNotStallTheLink)
{
    InstallMainLoop(client);
    client.core.LoggedIn = true;
    client.core.InHand = true;
    std::vector<std::uint8_t> dispatched;
    client.core.table.jiema.replace([&](GameFrame& f) { jiema(client, f); });
    client.core.table.gameBranch.replace([&](GameFrame& f) {
        dispatched.push_back(f[frame::MsgNo]);
        if (f[frame::MsgNo] == 9) OnHandResult(client, f);
        if (f[frame::MsgNo] == 21) OnPlayerLeft(client, f);
    });
    auto hand = Hand();
    std::vector<std::uint8_t> bytes;
    // The departure is placed right behind the first result, where a frame left waiting at the
    // head of the queue would block the three results that complete the board.
    for (const GameFrame& frame : {hand[0], Left("north"), hand[1], hand[2], hand[3]})
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    t.fake.socket.acceptConnection();
    t.fake.socket.deliver(bytes);
    client.core.jobs.recv.start();
    client.core.TimerBong->setEnabled(true);
    t.fake.loop.advance(2000);
    // Message 21 does not appear here: it was set aside before the game branch, and the four
    // results passed through without waiting for it.
    EXPECT_EQ(dispatched, (std::vector<std::uint8_t>{9, 9, 9, 9}));
    EXPECT_EQ(client.core.HandNumber, 1);
    EXPECT_FALSE(Seated(2)) << "released once the board was written";
    EXPECT_EQ(RecvBytesWaiting(client), 0);
}

TEST_F(Departure, HeldDeparturesAreBounded)
{
    client.core.SettlementPending = true;
    // Thirteen departures are offered and eight are kept, so a long run of them cannot make the
    // list grow without limit.
    for (int k = 0; k < 13; ++k) HoldPlayerLeft(client, Left("x"));
    EXPECT_EQ(client.game.settle.HeldDepartures.size(), 8u);
}

TEST_F(Departure, ReadyMarksShowAndPrepareTheTableBeforeTheFirstHand)
{
    MainFormModel& f = Form(client);
    for (int i = 0; i < 4; ++i) f.OK[i].Visible = false;
    GameFrame me = AccountFrame(23, "me");
    // Byte 15 set to 1 is what marks the account as ready.
    me[15] = 1;
    OnReadyMark(client, me);
    EXPECT_TRUE(f.OK[0].Visible);
    EXPECT_FALSE(client.core.TablePrepared) << "the test looks at seats 1 to 3 only";

    // Only the label is cleared. The seat keeps its account name and can still be matched, so it
    // is the empty label that suppresses the mark.
    f.Nid[3].setCaption(QString());
    GameFrame east = AccountFrame(23, "east");
    east[15] = 1;
    OnReadyMark(client, east);
    EXPECT_FALSE(f.OK[3].Visible) << "a seat without a name label shows no mark";

    f.OK[1].Visible = f.OK[2].Visible = f.OK[3].Visible = true;
    GameFrame notReady = AccountFrame(23, "west");
    // This frame does not set the ready byte, yet the check of seats 1 to 3 still runs on it and
    // finds the marks set above.
    OnReadyMark(client, notReady);
    EXPECT_TRUE(client.core.TablePrepared);

    client.core.TablePrepared = false;
    // Once a hand has been dealt, the same marks no longer prepare the table.
    client.core.HandDealt = true;
    OnReadyMark(client, notReady);
    EXPECT_FALSE(client.core.TablePrepared);
}

}  // namespace
}  // namespace pexadu
