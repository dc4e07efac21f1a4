// The score and history boards as windows: the five history lists kept aligned, a row's hand
// read back into Score in front of Hero, dragging Score by its background with the left button
// only, the close hot spots, and the panels that follow the boards over the table window.
#include "SettlementFixture.h"
#include "game/HandRecord.h"
#include "social/HeroBoard.h"
#include "social/ScoreBoard.h"
#include "social/SocialState.h"
#include "table/Form.h"
#include "table/MainFormWindow.h"

namespace pexadu {
namespace {

// Every history list gets the same six rows, so a row index means the same hand in all five. The
// tests work on the board models through the click and mouse functions, and only the last one
// creates a window.
class Boards : public test::SettlementTest {
protected:
    Boards()
    {
        HeroBoardModel& hero = HeroBoard(client);
        for (int r = 0; r < 6; ++r) {
            hero.Num.add(QString::number(r + 1));
            for (BoardList& g : hero.Grade) g.add(QString::number(r * 10));
        }
    }
};

TEST_F(Boards, ARowSelectedInOneListIsSelectedInAllFive)
{
    HeroBoardModel& hero = HeroBoard(client);
    // The clicked list is scrolled first, because the others must take over its top row as well as
    // its selection. Otherwise the same hand would stand at different heights.
    hero.Grade[2].setTop(2);
    HeroGradeClick(client, 2, 3);
    EXPECT_EQ(hero.Num.ListIndex, 3);
    EXPECT_EQ(hero.Num.TopIndex, 2);
    for (int k : {0, 1, 3}) {
        EXPECT_EQ(hero.Grade[static_cast<std::size_t>(k)].ListIndex, 3);
        EXPECT_EQ(hero.Grade[static_cast<std::size_t>(k)].TopIndex, 2);
    }
    HeroNumClick(client, 5);
    EXPECT_EQ(hero.Grade[2].ListIndex, 5);
    // There are four grade lists, so index 7 is ignored and the selection stays at row 5.
    HeroGradeClick(client, 7, 1);  // no such list
    EXPECT_EQ(hero.Num.ListIndex, 5);
}

TEST_F(Boards, ADoubleClickShowsThatHandInScoreInFrontOfHero)
{
    ScoreBoard(client).State[0].Items = {QStringLiteral("第一局")};
    SaveHandRecord(client, 1);
    // The board is changed after saving, so the old text can only come back from the record. Row 0
    // of the history stands for record 1.
    ScoreBoard(client).State[0].Items = {QStringLiteral("后来")};
    ShowHero(client);
    HeroNumClick(client, 0);
    HeroDoubleClick(client, -1);
    EXPECT_EQ(ScoreBoard(client).State[0].Items, (std::vector<QString>{"第一局"}));
    EXPECT_TRUE(ScoreBoard(client).Visible);
    EXPECT_GT(ScoreBoard(client).FrontOrder, HeroBoard(client).FrontOrder);

    // With no row selected nothing is loaded, but Score still shows.
    HideScore(client);
    // A selection of -1 means no row. The text set next must survive the double click, which shows
    // that nothing was loaded over it.
    HeroBoard(client).Num.select(-1);
    ScoreBoard(client).State[0].Items = {QStringLiteral("留着")};
    HeroDoubleClick(client, -1);
    EXPECT_EQ(ScoreBoard(client).State[0].Items, (std::vector<QString>{"留着"}));
    EXPECT_TRUE(ScoreBoard(client).Visible);
}

TEST_F(Boards, ScoreIsDraggedByTheLeftButtonOnlyAndClosedByItsHotSpot)
{
    ShowScore(client);
    ScoreBoardModel& b = ScoreBoard(client);
    const float left = b.Left;
    const float top = b.Top;
    // The right button must not begin a drag, so the move that follows leaves the board where it
    // was.
    ScoreMouseDown(client, kRightButton, 300, 200);
    ScoreMouseMove(client, 350, 260);
    EXPECT_EQ(b.Left, left);
    ScoreMouseDown(client, kLeftButton, 300, 200);
    // The board moves by the distance from the press: 350 - 300 = 50 across and 260 - 200 = 60
    // down. The move after the release adds nothing.
    ScoreMouseMove(client, 350, 260);
    ScoreMouseUp(client);
    ScoreMouseMove(client, 500, 500);
    EXPECT_EQ(b.Left, left + 50);
    EXPECT_EQ(b.Top, top + 60);
    // One pixel inside the corner is enough, and the press alone closes the board without waiting
    // for the release.
    ScoreMouseDown(client, kLeftButton, score::kClose.left + 1, score::kClose.top + 1);
    EXPECT_FALSE(b.Visible);
}

TEST_F(Boards, TheButtonsToggleAndTheBoardsCentreOnTheTable)
{
    MainFormModel& f = Form(client);
    f.Left = 100;
    f.Top = 50;
    ToggleScore(client, 0);
    EXPECT_TRUE(ScoreBoard(client).Visible);
    // The boards are centred inside the table and then shifted by its position, so leaving out the
    // 100 would place Score relative to the screen.
    EXPECT_EQ(ScoreBoard(client).Left, 100 + (f.Width - 640) / 2);
    ToggleScore(client, 0);
    EXPECT_FALSE(ScoreBoard(client).Visible);
    ToggleHero(client);
    EXPECT_EQ(HeroBoard(client).Top, 50 + (f.Height - 454) / 2);
    HeroCloseClick(client);
    EXPECT_FALSE(HeroBoard(client).Visible);
}

TEST_F(Boards, TheReturnToIdleEmptiesAndHidesBoth)
{
    ShowHero(client);
    ShowScore(client);
    // The call goes through the core's hook instead of the function itself, so the test also
    // covers the hook being connected.
    client.core.table.settlementToIdle();
    EXPECT_FALSE(HeroBoard(client).Visible || ScoreBoard(client).Visible);
    EXPECT_EQ(HeroBoard(client).Num.count(), 0);
    EXPECT_EQ(HeroBoard(client).ID[0], QString());
    EXPECT_EQ(client.game.settle.RunningTotals[0], 0);
}

TEST_F(Boards, PanelsFollowTheBoardsOverTheTableWindow)
{
    MainFormWindow& window = CreateMainFormWindow(client);
    ShowScore(client);
    ShowHero(client);
    const auto panels = window.findChildren<QWidget*>();
    int shown = 0;
    // The panels are recognised by size: 640 by 480 for Score and 655 by 454 for Hero. isVisibleTo
    // ignores whether the window itself is shown, which isVisible would not.
    for (QWidget* w : panels)
        if (w->isVisibleTo(&window) && (w->size() == QSize(640, 480) || w->size() == QSize(655, 454))) ++shown;
    EXPECT_EQ(shown, 2);
    HideScore(client);
    HideHero(client);
    shown = 0;
    // The children are fetched again, so no pointer from the first list is relied on after the
    // boards were hidden.
    for (QWidget* w : window.findChildren<QWidget*>())
        if (w->isVisibleTo(&window) && (w->size() == QSize(640, 480) || w->size() == QSize(655, 454))) ++shown;
    EXPECT_EQ(shown, 0);
}

}  // namespace
}  // namespace pexadu
