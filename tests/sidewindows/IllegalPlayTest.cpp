// The illegal-play notice as the game flow shows it: centred on the table on its first use, one
// notice in one place however often it is shown, hidden by a legal play and by its hot spot.
#include "../game/GameFixture.h"
#include "social/ChuPai.h"
#include "social/ConnectSideWindows.h"
#include "social/SocialState.h"

namespace pexadu::testing {
namespace {

// On an opening turn the seven of spades is a legal play and the nine of hearts is not; the tests
// raise one or the other to get each outcome.
const std::vector<Card> kIllegalPlayHand = {{S, 7, 10}, {S, 8, 15}, {H, 9, 11}, {D, 4, 12}, {C, 2, 13}, {H, 3, 14}};

struct IllegalPlay : GameFixture {
    IllegalPlay()
    {
        ConnectSideWindows(client);
        seatFour();
        feed(DealFrame(1, 1, kIllegalPlayHand));
        feed(TurnFrame(TurnOpen, 1));
        // The table is moved off the screen's origin before the notice is first shown, so a notice
        // centred on the screen's corner instead of the table would fail the place checks.
        form().Left = 40;
        form().Top = 20;
    }
    const ChuPaiModel& notice() { return ChuPaiWindow(client); }
};

TEST_F(IllegalPlay, TwoRaisedCardsShowTheNoticeCentredOnTheTable)
{
    raise(slotOf(S, 7));
    raise(slotOf(H, 9));
    judgechupai(client, 0);
    ASSERT_TRUE(ChuPaiVisible(client));
    EXPECT_TRUE(notice().Topmost);
    EXPECT_EQ(notice().Label2, QStringLiteral("不符合规则！"));
    // 180 by 64 is the notice's size. The 40 and 20 are the table's own place, which must be added
    // because the notice is placed on the screen.
    EXPECT_FLOAT_EQ(notice().Left, 40 + (form().Width - 180) / 2);
    EXPECT_FLOAT_EQ(notice().Top, 20 + (form().Height - 64) / 2);
    EXPECT_EQ(notice().Alpha, 255);
    EXPECT_TRUE(sent().empty());
}

TEST_F(IllegalPlay, ASecondIllegalPlayLeavesTheOneNoticeWhereItWas)
{
    raise(slotOf(H, 9));
    judgechupai(client, 0);
    // The address is kept to show that the second illegal play reuses the same notice instead of
    // making another.
    const ChuPaiModel* first = &notice();
    const float left = first->Left;
    // Centring again would carry the notice 200 to the right, which the check on Left below would
    // catch.
    form().Left += 200;  // the table window moved meanwhile
    judgechupai(client, 0);
    EXPECT_EQ(&notice(), first);
    EXPECT_FLOAT_EQ(notice().Left, left);
    EXPECT_TRUE(ChuPaiVisible(client));
}

TEST_F(IllegalPlay, ALegalPlayHidesTheNotice)
{
    raise(slotOf(H, 9));
    judgechupai(client, 0);
    ASSERT_TRUE(ChuPaiVisible(client));
    // A card counts as raised while its picture stands above the baseline, so the nine is put back
    // by hand. Left up, it would make two raised cards with the seven, and the play would be
    // refused again.
    ownPicture(slotOf(H, 9)).Top = static_cast<float>(client.table.HandBaseline);
    raise(slotOf(S, 7));
    judgechupai(client, 0);
    EXPECT_FALSE(ChuPaiVisible(client));
    // Just the legal play went out; the refused one before it sent nothing.
    EXPECT_EQ(sent().size(), 1u);
}

TEST_F(IllegalPlay, OnlyTheHotSpotAtTheTopRightCloses)
{
    ShowChuPai(client, kIllegalPlayText);
    // A click on the notice's text is tried first and must leave it open; the same offset inside
    // kLabel1 then closes it.
    ChuPaiMouseDown(client, chupai::kLabel2.left + 2, chupai::kLabel2.top + 2);
    EXPECT_TRUE(ChuPaiVisible(client));
    ChuPaiMouseDown(client, chupai::kLabel1.left + 2, chupai::kLabel1.top + 2);
    EXPECT_FALSE(ChuPaiVisible(client));
}

TEST_F(IllegalPlay, ThePlayButtonsSeeTheNoticeThroughTheTablesSeams)
{
    // The seams have to report the same state as the direct calls, both for a notice shown by
    // ShowChuPai and for one hidden through hideChuPai.
    EXPECT_FALSE(client.table.seams.chuPaiVisible());
    ShowChuPai(client, kIllegalPlayText);
    EXPECT_TRUE(client.table.seams.chuPaiVisible());
    client.table.seams.hideChuPai();
    EXPECT_FALSE(ChuPaiVisible(client));
}

}  // namespace
}  // namespace pexadu::testing
