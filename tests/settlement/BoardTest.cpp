// The settlement board: whole line lists for a winner, a loser and a wealth room, gold, wins,
// losses, levels and running totals; collection in any order and afresh at a deal; the close
// with its texts, sound and the continue countdown down to the ready frame.
#include <algorithm>

#include "SettlementFixture.h"
#include "core/MainLoop.h"
#include "core/Protocol.h"
#include "core/Rings.h"
#include "game/Countdowns.h"
#include "game/Dispatcher.h"
#include "game/Settlement.h"
#include "game/SettlementClose.h"
#include "social/HeroBoard.h"
#include "social/ScoreBoard.h"
#include "table/CardCode.h"
#include "table/Form.h"

namespace pexadu {
namespace {

using test::ResultFrame;
using test::ResultFields;
using Text = std::vector<QString>;

// Stands for a blank line in the expected lists. The blanks count, because each kind of line has a
// fixed index.
const QString E;

// Results go in through Settle and the board is read back through Lines. Indexes 0 to 3 are the
// full lists of the player, west, north and east, and the same seats plus 4 give the short lists
// with only the final amount.
class Board : public test::SettlementTest {
protected:
    Board()
    {
        // The record file has tests of its own; a folder that does not exist keeps it unwritten
        // here, and the board tests quick.
        t.fake.services.programDir = dir / "absent";
        client.game.SettleNote = QStringLiteral("本局抽水");
        // These balances produce the card lines: 2 reads as two won, -1 as one lost and 0 as
        // level. They are set apart from the result frames, so a card line need not agree with the
        // frame's won flag.
        client.game.CardBalance = {2, -1, 0, -1};
        SeatGold();
    }

    // Gold before the hand, in the records and on the labels the board starts from.
    void SeatGold()
    {
        MainFormModel& f = Form(client);
        // East gets only 50 so that a loss of 200 exceeds what it holds.
        const double gold[] = {1200, 800, 500, 50};
        for (int s = 0; s < 4; ++s) {
            client.game.UserInfo[static_cast<std::size_t>(s)].Gold = gold[s];
            f.Cash[s].setCaption(QString::number(gold[s]) + QStringLiteral("金币"));
        }
    }

    // A plain room: the player wins 300; west, north and east lose 100, 0 and 200.
    std::vector<GameFrame> PlainHand() const
    {
        // Seat bits 1, 2, 4 and 8 stand for seats 0 to 3. Level 41 lies just past the last level
        // name, and currency 2 makes east's label count in gold bars.
        return {ResultFrame({.seatBit = 1, .place = 1, .won = true, .subtotal = 300, .finalAmount = 300, .level = 3, .percent = 5}),
                ResultFrame({.seatBit = 2, .place = 3, .won = false, .subtotal = 100, .finalAmount = 100, .level = 41,
                             .cards = {MakeCardCode(8, 13, 1), MakeCardCode(4, 2, 2)}}),
                ResultFrame({.seatBit = 4, .place = 2, .won = false, .subtotal = 0, .finalAmount = 0, .level = 0}),
                ResultFrame({.seatBit = 8, .place = 4, .won = false, .subtotal = 200, .finalAmount = 200, .currency = 2})};
    }
};

TEST_F(Board, AWinnerAndLosersInAPlainRoomGetTheirWholeLists)
{
    Settle(PlainHand());
    // A plain room has 15 lines: the place at index 6, the cards at 8, the total at 10, the note
    // at 13 and the final amount at 14. Unused indexes stay blank so that the later lines do not
    // move up.
    EXPECT_EQ(Lines(0), (Text{"初始：1200金币", E, "房间底金：100金币", E, E, E, "  第1名", E, "  赢2张", E,
                               "总分：300金币", E, E, "本局抽水5%", "最终分：300金币"}));
    // A loss is written with a space after the minus sign on this board, but without one in the
    // history lists checked below.
    EXPECT_EQ(Lines(1), (Text{"初始：800金币", E, "房间底金：100金币", E, E, E, "  第3名", E, "  输1张", E,
                               "总分：- 100金币", E, E, E, "最终分：- 100金币"}));
    EXPECT_EQ(Lines(2), (Text{"初始：500金币", E, "房间底金：100金币", E, E, E, "  第2名", E, "    平", E,
                               "总分： 0金币", E, E, E, "最终分： 0金币"}));
    EXPECT_EQ(Lines(4), (Text{"最终分：300金币"}));
    EXPECT_EQ(Lines(5), (Text{"最终分：- 100金币"}));
    EXPECT_EQ(Lines(6), (Text{"最终分： 0金币"}));

    const HeroBoardModel& hero = *client.social.Hero;
    EXPECT_EQ(hero.Grade[0].Items, (Text{"300"}));
    EXPECT_EQ(hero.Grade[1].Items, (Text{"-100"}));
    EXPECT_EQ(hero.Grade[2].Items, (Text{"0"}));
    EXPECT_EQ(hero.sunScore[1], QStringLiteral("-100"));

    MainFormModel& f = Form(client);
    EXPECT_EQ(client.game.UserInfo[0].Wins, 1);
    EXPECT_EQ(client.game.UserInfo[1].Losses, 1);
    // The labels move by the final amounts: 1200 + 300 = 1500 for the player and 800 - 100 = 700
    // for west.
    EXPECT_EQ(f.Cash[0].Caption, QStringLiteral("1500金币"));
    EXPECT_EQ(f.Cash[1].Caption, QStringLiteral("700金币"));
    // East loses more than it holds: gold stops at 0, in gold bars.
    EXPECT_EQ(f.Cash[3].Caption, QStringLiteral("0金条"));
    EXPECT_EQ(f.Level[0].Caption, QStringLiteral("第三级"));
    EXPECT_EQ(f.Level[1].Caption, QString());  // 41 names no level

    // West's two cards are shown face up, sorted.
    EXPECT_EQ(client.table.custom[1].CardCount, 2);
    EXPECT_EQ(FaceOf(client.table.custom[1].Cards[0].Code), 13);
}

TEST_F(Board, AWealthRoomAddsTheSubtotalTheMultipleAndTheCap)
{
    client.game.isWealthMutiple = 1;
    // This is the text printed after the multiplication sign. The frames below already carry both
    // the subtotal and the multiplied amount, such as 300 and 600.
    client.game.WealthMultipleText = QStringLiteral("2");
    Settle({ResultFrame({.seatBit = 1, .place = 1, .won = true, .subtotal = 300, .finalAmount = 600, .capped = true, .percent = 5}),
            ResultFrame({.seatBit = 2, .place = 2, .won = false, .subtotal = 0, .finalAmount = 0}),
            ResultFrame({.seatBit = 4, .place = 3, .won = false, .subtotal = 150, .finalAmount = 300}),
            ResultFrame({.seatBit = 8, .place = 4, .won = false, .subtotal = 150, .finalAmount = 300})});
    const QString dashes = QStringLiteral("---------------------");
    // The wealth lines lengthen the list to 19. The total moves from index 10 to 14 and the final
    // amount from 14 to 18, while index 10 now holds the subtotal.
    EXPECT_EQ(Lines(0), (Text{"初始：1200金币", E, "房间底金：100金币", E, E, E, "  第1名", E, "  赢2张", dashes,
                               "小计： 300金币", "财富加倍 ×2", dashes, E, "总分：600金币", "    金币封顶", E,
                               "本局抽水5%", "最终分：600金币"}));
    // A seat that loses nothing still gets the subtotal, multiple and dashes. Its card line comes
    // from the balance of -1, not from the zero amount.
    EXPECT_EQ(Lines(1), (Text{"初始：800金币", E, "房间底金：100金币", E, E, E, "  第2名", E, "  输1张", dashes,
                               "小计：0金币", "财富加倍 ×2", dashes, E, "总分： 0金币", E, E, E, "最终分： 0金币"}));
    EXPECT_EQ(Lines(2)[10], QStringLiteral("小计：- 150金币"));
    EXPECT_EQ(Lines(2)[14], QStringLiteral("总分：- 300金币"));
}

TEST_F(Board, TheNoteFollowsItsFlag)
{
    // With the flag at 0 the percentage is appended to the note, and an empty note leaves the
    // percentage alone. With the flag at 1 the note stands without it.
    struct Case {
        std::int16_t alone;
        QString note;
        QString line;
    } cases[] = {{0, QStringLiteral("抽水"), QStringLiteral("抽水7%")},
                 {1, QStringLiteral("抽水"), QStringLiteral("抽水")},
                 {0, QString(), QStringLiteral("7%")}};
    for (const Case& c : cases) {
        client.game.SettleNoteAlone = c.alone;
        client.game.SettleNote = c.note;
        auto hand = PlainHand();
        // Byte 187 carries the percentage. Changing it from the hand's 5 to 7 shows that the line
        // is built from the frame.
        hand[0][187] = 7;
        NextHand();
        Settle(hand);
        EXPECT_EQ(Lines(0)[13], c.line) << c.alone;
    }
}

TEST_F(Board, RunningTotalsAddUpOverHands)
{
    Settle(PlainHand());
    NextHand();
    Settle(PlainHand());
    const HeroBoardModel& hero = *client.social.Hero;
    EXPECT_EQ(hero.Num.Items, (Text{"           1", "           2"}));
    // East's history keeps the full loss of 200 a hand although its gold stopped at 0 in the
    // first. The running total of -400 is therefore not limited by what the seat held.
    EXPECT_EQ(hero.Grade[3].Items, (Text{"-200", "-200"}));
    EXPECT_EQ(hero.sunScore[0], QStringLiteral("600"));
    EXPECT_EQ(hero.sunScore[3], QStringLiteral("-400"));
    EXPECT_EQ(client.game.UserInfo[0].Wins, 2);
}

TEST_F(Board, ResultsInAnyOrderGiveTheSameBoard)
{
    Settle(PlainHand());
    std::array<Text, 8> first;
    for (int i = 0; i < 8; ++i) first[static_cast<std::size_t>(i)] = Lines(i);

    // next_permutation only reaches every order when it starts from the sorted one. The loop then
    // visits the other 23, which with the hand settled above makes 24.
    std::vector<int> order{0, 1, 2, 3};
    const auto hand = PlainHand();
    int orders = 1;
    while (std::next_permutation(order.begin(), order.end())) {
        // Without fresh gold the opening amounts would carry the previous hand's result, and the
        // lists would differ for a reason unrelated to the order.
        SeatGold();
        NextHand();
        std::vector<GameFrame> shuffled;
        for (int k : order) shuffled.push_back(hand[static_cast<std::size_t>(k)]);
        Settle(shuffled);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(Lines(i), first[static_cast<std::size_t>(i)]) << order[0] << order[1] << order[2] << order[3];
        ++orders;
    }
    EXPECT_EQ(orders, 24);
}

TEST_F(Board, ThreeResultsLeaveTheBoardEmptyAndTheClockHidden)
{
    MainFormModel& f = Form(client);
    // The clock and the turn timer are switched on first, so the checks below show that the
    // results turned them off.
    f.Time_Img.Visible = true;
    client.core.jobs.turnTimer.start();
    auto hand = PlainHand();
    Settle({hand[0], hand[1], hand[2]});
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(Lines(i).empty());
    EXPECT_FALSE(f.Time_Img.Visible);
    EXPECT_FALSE(client.core.jobs.turnTimer.flag);
    // The settlement stays pending while a seat's result is outstanding. The board is written only
    // when the fourth arrives.
    EXPECT_TRUE(client.core.SettlementPending);
    EXPECT_TRUE(client.core.HoldCigarette);
}

TEST_F(Board, AnIncompleteSetIsNotCompletedByTheNextHand)
{
    auto stale = PlainHand();
    Settle({stale[0], stale[1], stale[2]});
    StartResultsAfresh(client);
    EXPECT_FALSE(client.core.SettlementPending);

    auto next = PlainHand();
    // Had the three old results been kept, the first of these two frames would have made four and
    // filled the board with a mix of two hands.
    Settle({next[3], next[2]});
    EXPECT_TRUE(Lines(0).empty()) << "two frames of a new set must not complete the old one";
    Settle({next[1], next[0]});
    EXPECT_EQ(Lines(0).size(), 15u);
    // One history row shows that the abandoned set was never written as a hand.
    EXPECT_EQ(client.social.Hero->Num.count(), 1);
}

TEST_F(Board, AFrameWithTooManyCardsIsBadAndNotCountedButSeatByteZeroIsTheSeatOfBitIndexZero)
{
    GameFrame tooMany = ResultFrame({.seatBit = 2});
    // Byte 18 is the card count. The frame is rejected before anything is counted, so a bad frame
    // cannot bring a settlement nearer to completion.
    tooMany[18] = 35;
    EXPECT_THROW(OnHandResult(client, tooMany), BadFrame);
    EXPECT_EQ(client.game.settle.ResultCount, 0);
    EXPECT_FALSE(client.core.SettlementPending);
    // A seat byte of 0 is accepted and counted like a normal result instead of being treated as a
    // bad frame.
    GameFrame seatZero = ResultFrame({.seatBit = 0});
    EXPECT_NO_THROW(OnHandResult(client, seatZero));
    EXPECT_EQ(client.game.settle.ResultCount, 1);
    EXPECT_TRUE(client.core.SettlementPending);
}

TEST(FormatAmount, PrintsShortestDecimalsAndExponentsFromTenToTheFifteenth)
{
    // Fifteen digits are still printed plainly, and 1E+15 is the first value to use an exponent.
    // Longer values are rounded to fifteen significant digits, so 1234567890123456789 ends in 346
    // before the exponent.
    const std::pair<double, const char*> cases[] = {
        {0, "0"}, {300, "300"}, {-1250, "-1250"}, {999999999999999, "999999999999999"},
        {1e15, "1E+15"}, {1234567890123456789.0, "1.23456789012346E+18"}, {-2e16, "-2E+16"}, {2.5, "2.5"}};
    for (const auto& [v, text] : cases) EXPECT_EQ(FormatAmount(v), QString::fromLatin1(text)) << text;
}

TEST(LevelNames, RunFromTheFirstToTheFortieth)
{
    // The array starts at 0, so level n is found at index n - 1: level 3 is index 2 and level 40
    // is index 39.
    EXPECT_EQ(LevelNames()[0], QStringLiteral("第一级"));
    EXPECT_EQ(LevelNames()[9], QStringLiteral("第十级"));
    EXPECT_EQ(LevelNames()[10], QStringLiteral("第十一级"));
    EXPECT_EQ(LevelNames()[19], QStringLiteral("第二十级"));
    EXPECT_EQ(LevelNames()[36], QStringLiteral("第三十七级"));
    EXPECT_EQ(LevelNames()[39], QStringLiteral("第四十级"));
}

// --- The close ---

TEST_F(Board, TheCloseNumbersShowsTellsAndStartsTheCountdown)
{
    // The button and the hand flag are set first so that the checks can see the close clear them.
    client.table.AnNiuDisabled[2] = true;
    client.core.InHand = true;
    Settle(PlainHand());
    MainFormModel& f = Form(client);
    EXPECT_EQ(client.core.HandNumber, 1);
    EXPECT_TRUE(client.social.Score->Visible);
    EXPECT_EQ(client.social.Score->ID[2], QStringLiteral("北家"));
    EXPECT_EQ(f.Sysmsg[0].Items, (Text{"请点击【继续】按钮继续游戏！"}));
    EXPECT_EQ(f.Sysmsg[1].Items, (Text{"游戏将在15秒内开始"}));
    EXPECT_FALSE(client.table.AnNiuDisabled[2]);
    EXPECT_FALSE(client.core.InHand);
    EXPECT_FALSE(client.core.SettlementPending);
    EXPECT_TRUE(client.core.jobs.continueTimer.flag);
    // The counter starts at 12 while the message above announces 15 seconds. The two are separate
    // values, and changing one does not change the other.
    EXPECT_EQ(client.game.CountdownSeconds, 12);
    EXPECT_EQ(f.Number.Caption, QStringLiteral("12"));
    EXPECT_EQ(f.Number.ForeColor, QColor(0, 255, 0));
    EXPECT_TRUE(f.Number.Visible && f.Time_Img.Visible);
    // The digits need the higher stack position, otherwise the clock picture would cover them.
    EXPECT_GT(f.Pic1.stackPosition(f.Number), f.Pic1.stackPosition(f.Time_Img));
    EXPECT_EQ(client.game.settle.EndShowState, 2);
}

TEST_F(Board, AwayModeFillsTheBoardWithoutShowingItAndWatchingStartsNoCountdown)
{
    // The two flags act separately: away mode keeps the board hidden, and watching prevents the
    // countdown.
    client.core.AwayQuickPlay = true;
    client.core.launch.Spectating = true;
    Settle(PlainHand());
    EXPECT_FALSE(client.social.Score->Visible);
    EXPECT_EQ(Lines(0).size(), 15u);
    EXPECT_FALSE(client.core.jobs.continueTimer.flag);
    EXPECT_FALSE(Form(client).Number.Visible);
}

TEST_F(Board, TheSettlementSoundFollowsThePlayersOwnResult)
{
    Settle(PlainHand());
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_TRUE(sounds[0].endsWith(QStringLiteral("common/pk/sys121.wav"))) << sounds[0].toStdString();

    auto lost = PlainHand();
    // Byte 156 is the won flag. Swapping it between the player and west turns the same hand into a
    // loss for the player, whose seat decides the sound.
    lost[0][156] = 0;
    lost[1][156] = 1;
    NextHand();
    Settle(lost);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_TRUE(sounds[1].endsWith(QStringLiteral("common/pk/sys150.wav")));

    client.core.SystemSoundOn = false;
    NextHand();
    Settle(PlainHand());
    // The count stays at 2 because the third hand is settled with system sounds off.
    EXPECT_EQ(sounds.size(), 2u);
}

TEST_F(Board, TheContinueCountdownQueuesTheReadyFrameThirteenSecondsOn)
{
    InstallMainLoop(client);
    client.core.table.continueCountdownTick.replace([this] { ContinueCountdownTick(client); });
    client.core.LoggedIn = true;
    Settle(PlainHand());
    // The main loop's timer is enabled only after settling, so the countdown is still at 12 when
    // the clock starts to move.
    client.core.TimerBong->setEnabled(true);

    // This only looks at the number of waiting bytes, so it can be asked repeatedly without taking
    // the frame out.
    auto readyQueued = [&] { return SendBytesWaiting(client) >= static_cast<std::int32_t>(FRAME_SIZE); };
    // 12 shows 11 down to 0 a second apart, and runs out a second after 0.
    t.fake.loop.advance(12 * 1000);
    EXPECT_EQ(Form(client).Number.Caption, QStringLiteral("0"));
    EXPECT_EQ(Form(client).Number.ForeColor, QColor(255, 0, 0));
    // Reaching 0 is not yet the end. The frame is queued by the following tick, which makes 13
    // seconds for a start of 12.
    EXPECT_FALSE(readyQueued());
    t.fake.loop.advance(1000);
    ASSERT_TRUE(readyQueued());
    GameFrame ready{};
    ASSERT_TRUE(TakeSendFrame(client, ready));
    EXPECT_EQ(ready[frame::MsgNo], MsgReady);
    // The ready frame is sent for the player's own seat, whose bit is 1.
    EXPECT_EQ(ready[frame::SeatBit], 1);
    EXPECT_EQ(ready[frame::Result], 1);
    EXPECT_FALSE(client.core.jobs.continueTimer.flag);
    EXPECT_TRUE(client.core.TablePrepared);
}

}  // namespace
}  // namespace pexadu
