// One hand through jiema, frame by frame: seating, the deal, the open, other seats' plays, the
// player's own play, an ask, a gift into the hand, a give turn and the finishers.
#include "GameFixture.h"

namespace pexadu::testing {
namespace {

// Nothing in this hand fits the rows once spades and hearts have started, so the second turn asks.
const std::vector<Card> kOwnHand = {{H, 7, 20}, {D, 2, 31}, {D, 3, 32}, {C, 13, 43}, {C, 12, 44}, {C, 2, 45}, {S, 2, 51},
                                    {S, 3, 52}, {D, 13, 33}, {D, 12, 34}, {C, 1, 46}, {H, 1, 21}, {H, 13, 22}};

struct ScriptedHand : GameFixture {
    void expectCounts(int own, int left, int top, int right)
    {
        EXPECT_EQ(seat(0).CardCount, own);
        EXPECT_EQ(seat(1).CardCount, left);
        EXPECT_EQ(seat(2).CardCount, top);
        EXPECT_EQ(seat(3).CardCount, right);
        EXPECT_EQ(form().Label2.Caption, QStringLiteral("张数：%1").arg(left));
        EXPECT_EQ(form().Label3.Caption, QStringLiteral("张数：%1").arg(top));
        EXPECT_EQ(form().Label4.Caption, QStringLiteral("张数：%1").arg(right));
    }
    void expectClock(int seatShown, int secondsShown)
    {
        const float w = form().Time_Img.Width;
        const float lefts[] = {800, 0.2f * w, 600, 1024 - 1.2f * w};
        EXPECT_FLOAT_EQ(form().Time_Img.Left, lefts[seatShown]);
        EXPECT_TRUE(form().Time_Img.Visible);
        EXPECT_EQ(game().CountdownSeconds, secondsShown);
        EXPECT_EQ(form().Number.Caption, QString::number(secondsShown));
        EXPECT_TRUE(client.core.jobs.turnTimer.flag);
    }
    void expectEnds(std::array<std::int16_t, 8> ends) { EXPECT_EQ(game().LayoutEnds, ends); }
};

TEST_F(ScriptedHand, AWholeHandThroughTheDispatcher)
{
    seatFour();
    EXPECT_EQ(seat(0).ServerSeat, 1);
    EXPECT_EQ(seat(2).name, QStringLiteral("top"));
    EXPECT_EQ(seat(3).ServerSeat, 8);
    EXPECT_EQ(game().UserInfo[1].Nickname, QStringLiteral("left"));
    EXPECT_EQ(form().Cash[1].Caption, QStringLiteral("1000金币"));
    EXPECT_TRUE(client.core.TablePrepared);
    EXPECT_TRUE(sysmsg.contains(QStringLiteral("游戏将在15秒内开始")));

    // The deal: the top seat starts with 14 cards.
    feed(DealFrame(1, 4, kOwnHand, 4242));
    expectCounts(13, 13, 14, 13);
    EXPECT_EQ(client.core.CurrentGameId, 4242);
    EXPECT_TRUE(client.core.InHand);
    EXPECT_EQ(hand().front(), (std::pair<int, int>{S, 3}));  // sorted: spades first, king down
    EXPECT_EQ(hand().back(), (std::pair<int, int>{D, 2}));
    const auto lobby = fakes.lobby.receivedNumbers(kLobby);
    EXPECT_NE(std::find(lobby.begin(), lobby.end(), 0x467u), lobby.end());
    EXPECT_FALSE(client.core.jobs.turnTimer.flag);

    feed(TurnFrame(TurnOpen, 4, 0, {}, 15));
    EXPECT_TRUE(game().FirstPlayPending);
    expectClock(2, 15);
    EXPECT_FALSE(client.core.MyTurn);

    feed(TurnFrame(TurnPlay, 8, 4, {S, 7, 60}, 2));
    EXPECT_FALSE(game().FirstPlayPending);
    expectCounts(13, 13, 13, 13);
    expectEnds({6, 8, 7, 7, 7, 7, 7, 7});
    EXPECT_TRUE(form().Dianpai0[6].Visible);
    expectClock(3, 10);  // 2 seconds or less gives 10

    feed(TurnFrame(TurnPlay, 1, 8, {S, 8, 61}, 20));
    expectEnds({6, 9, 7, 7, 7, 7, 7, 7});
    expectCounts(13, 13, 13, 12);
    // The player's turn: only the seven of hearts fits, framed by being raised, no frame shown.
    ASSERT_TRUE(client.core.MyTurn);
    EXPECT_TRUE(game().RightClickPlay);
    EXPECT_TRUE(game().MyTurnCountdown);
    EXPECT_EQ(game().PlayableCards[0], 1);
    const int seven = slotOf(H, 7);
    EXPECT_EQ(game().PlayableCards[1], seat(0).Cards[static_cast<std::size_t>(seven)].ImageIndex);
    EXPECT_TRUE(raised(seven));
    EXPECT_FALSE(form().imgVarlokuang[0].Visible);
    EXPECT_TRUE(form().Operation[0].Visible);
    expectClock(0, 20);

    OperationClick(client, 0);
    auto out = sent();
    ASSERT_EQ(out.size(), 1u);
    ExpectAction(out[0], ActionPlay, 1, 20);
    EXPECT_FALSE(client.core.MyTurn);
    EXPECT_FALSE(client.core.jobs.turnTimer.flag);
    EXPECT_FALSE(form().Time_Img.Visible);
    EXPECT_EQ(seat(0).CardCount, 12);
    EXPECT_EQ(slotOf(H, 7), -1);
    expectEnds({6, 9, 6, 8, 7, 7, 7, 7});
    EXPECT_TRUE(form().Dianpai1[6].Visible);
    EXPECT_FLOAT_EQ(ownPicture(0).Left, 316.2f);  // 12 cards close up from 300 + 0.18 W

    // The echo of the own play only sounds; then the others play round to the player.
    feed(TurnFrame(TurnPlay, 2, 1, {H, 7, 20}));
    expectCounts(12, 13, 13, 12);
    expectClock(1, 15);
    feed(TurnFrame(TurnPlay, 4, 2, {H, 6, 62}));
    feed(TurnFrame(TurnPlay, 8, 4, {S, 9, 63}));
    feed(TurnFrame(TurnPlay, 1, 8, {H, 5, 64}, 9));
    expectEnds({6, 10, 4, 8, 7, 7, 7, 7});
    expectCounts(12, 12, 12, 11);
    // Nothing fits: the ask goes out at once, no button, the clock stays at the right seat.
    out = sent();
    ASSERT_EQ(out.size(), 1u);
    ExpectAction(out[0], ActionAsk, 1, 0);
    EXPECT_FALSE(client.core.MyTurn);
    EXPECT_FALSE(game().MyTurnCountdown);
    EXPECT_TRUE(form().Speak[0].Visible);
    EXPECT_FALSE(form().Operation[0].Visible);
    expectClock(3, 15);

    // The server names the left seat to give; the gift comes into the hand raised.
    feed(TurnFrame(TurnAsk, 2, 1, {}, 12));
    EXPECT_TRUE(game().GiveMode);
    expectClock(1, 12);
    const float lastLeft = ownPicture(11).Left;
    feed(TurnFrame(TurnGive, 2, 1, {D, 7, 77}, 11));
    expectCounts(13, 11, 12, 11);
    EXPECT_TRUE(game().HandResortPending);
    // It takes the picture that the seven of hearts, laid, left free; the next free one is 13.
    EXPECT_EQ(seat(0).Cards[12].ImageIndex, 3);
    EXPECT_EQ(seat(0).Index, 13);
    EXPECT_TRUE(raised(12));
    EXPECT_FLOAT_EQ(ownPicture(12).Left, lastLeft + 0.22f * 90);
    EXPECT_FALSE(game().GiveMode);
    expectClock(1, 11);

    // The top seat asks and the player must give: any one card, the give button only.
    feed(TurnFrame(TurnPlay, 4, 2, {H, 4, 65}));
    feed(TurnFrame(TurnAsk, 1, 4, {}, 30));
    EXPECT_FALSE(game().HandResortPending);
    EXPECT_TRUE(game().GiveMode);
    EXPECT_TRUE(client.core.MyTurn);
    EXPECT_TRUE(form().Operation[2].Visible);
    EXPECT_FALSE(form().Operation[0].Visible);
    expectClock(0, 30);
    for (int j = 0; j < seat(0).CardCount; ++j) form().cardImage0[seat(0).Cards[static_cast<std::size_t>(j)].ImageIndex].Top = client.table.HandBaseline;
    raise(slotOf(C, 13));
    judgechupai(client, 0);
    out = sent();
    ASSERT_EQ(out.size(), 1u);
    ExpectAction(out[0], ActionGive, 1, 43);
    EXPECT_EQ(seat(0).CardCount, 12);
    EXPECT_EQ(slotOf(C, 13), -1);
    expectEnds({6, 10, 3, 8, 7, 7, 7, 7});  // a gift lays nothing

    // The gift reaches the top seat; the player, the giver, acts next: the seven of diamonds.
    feed(TurnFrame(TurnGive, 1, 4, {C, 13, 43}, 15));
    expectCounts(12, 10, 13, 11);
    ASSERT_TRUE(client.core.MyTurn);
    EXPECT_TRUE(raised(slotOf(D, 7)));
    RightClickPlay(client);
    out = sent();
    ASSERT_EQ(out.size(), 1u);
    ExpectAction(out[0], ActionPlay, 1, 77);

    // Finishers: the right seat first (wins 20), then the left, then the top seat ends the hand.
    feed(TurnFrame(TurnPlay, 2, 1, {D, 7, 77}));
    feed(WithFinisher(TurnFrame(TurnPlay, 2, 8, {D, 8, 66}), 8, 20, 1, {{1, 11}, {2, 11}, {4, 12}}));
    EXPECT_EQ(seat(3).CardCount, 0);
    EXPECT_FALSE(form().shanImage[2].Visible);
    EXPECT_EQ(form().Label4.Caption, QStringLiteral("张数：0"));
    EXPECT_EQ(game().CardBalance, (std::array<std::int32_t, 4>{-11, -11, -12, 20}));
    EXPECT_EQ(game().FinishedCount, 1);
    EXPECT_NE(std::find(detailsLeft.begin(), detailsLeft.end(), std::pair<int, QString>{3, QStringLiteral("跑完")}), detailsLeft.end());
    EXPECT_NE(std::find(detailsBalance.begin(), detailsBalance.end(), std::pair<int, QString>{0, QStringLiteral("-11")}), detailsBalance.end());
    expectClock(1, 15);

    feed(WithFinisher(TurnFrame(TurnPlay, 4, 2, {D, 6, 67}), 2, 15, 2, {{1, 11}, {4, 12}}));
    EXPECT_EQ(game().FinishedCount, 2);
    EXPECT_EQ(seat(1).CardCount, 0);
    client.core.jobs.turnTimer.stop();
    feed(WithFinisher(TurnFrame(TurnPlay, 1, 4, {D, 9, 68}), 4, 11, 3, {{1, 11}}));
    EXPECT_EQ(game().FinishedCount, 3);
    EXPECT_EQ(seat(2).CardCount, 0);
    // The third finisher ends the turns: nobody acts, no clock starts.
    EXPECT_FALSE(client.core.jobs.turnTimer.flag);
    EXPECT_FALSE(client.core.MyTurn);
    EXPECT_EQ(game().CardBalance, (std::array<std::int32_t, 4>{-33, 4, -13, 20}));
    EXPECT_TRUE(sent().empty());
}

TEST_F(ScriptedHand, TheFinalPlayShowsTheCardAndStartsNoClock)
{
    seatFour();
    feed(DealFrame(1, 1, {{S, 7, 1}}));
    feed(TurnFrame(TurnOpen, 2));
    client.core.jobs.turnTimer.stop();
    feed(WithFinisher(TurnFrame(TurnFinalPlay, 4, 2, {S, 7, 60}), 2, 3, 1, {{1, 1}, {4, 13}, {8, 13}}));
    EXPECT_EQ(seat(1).CardCount, 0);
    EXPECT_TRUE(form().Dianpai0[6].Visible);
    EXPECT_FALSE(client.core.jobs.turnTimer.flag);
    EXPECT_FALSE(game().RightClickPlay);
}

}  // namespace
}  // namespace pexadu::testing
