/*
 * Keeps the history board's model and applies the player's clicks to it. The model is made by the
 * first call of HeroBoard, and the other functions reach it through that call. Changes end in
 * HeroChanged, which raises the revision and refreshes the panels. Num and the four Grade lists
 * are read as one table, so a selection in one is copied to the rest.
 */
#include "social/HeroBoard.h"

#include "client/Client.h"
#include "social/BoardPanels.h"
#include "social/SideWindow.h"
#include "social/ScoreBoard.h"
#include "social/SocialState.h"
#include "table/Form.h"

namespace pexadu {
namespace {

void Centre(Client& client, HeroBoardModel& b)
{
    const MainFormModel& f = Form(client);
    // A form at Left 100 that is 1024 wide puts the board at 100 + (1024 - 655) / 2 = 284.5.
    b.Left = f.Left + (f.Width - kHeroWidth) / 2;
    b.Top = f.Top + (f.Height - kHeroHeight) / 2;
}

// Every list but `except` selects `row` and shows `top` at its top.
void Align(HeroBoardModel& b, BoardList* except, int row, int top)
{
    auto follow = [&](BoardList& list) {
        if (&list == except) return;
        list.select(row);
        list.setTop(top);
    };
    follow(b.Num);
    for (BoardList& g : b.Grade) follow(g);
}

}  // namespace

HeroBoardModel::HeroBoardModel()
{
    for (std::size_t s = 0; s < 4; ++s) {
        // The names count from 0, so a new board reads 玩家0 to 玩家3 until real names are set.
        ID[s] = QStringLiteral("玩家%1").arg(s);
        Tou[s].Stretch = true;
        Tou[s].Left = hero::kTou[s].left;
        Tou[s].Top = hero::kTou[s].top;
        Tou[s].Width = hero::kTou[s].width;
        Tou[s].Height = hero::kTou[s].height;
    }
}

HeroBoardModel& HeroBoard(Client& client)
{
    auto& slot = client.social.Hero;
    if (!slot) {
        slot = std::make_shared<HeroBoardModel>();
        HeroBoardModel& b = *slot;
        b.Alpha = TranslucentOnNt5Or6(client.sys.screen.systemVersion()) ? kSideAlpha : 255;
        Centre(client, b);
        for (BoardList& g : b.Grade)
            if (g.count() > 0) g.setTop(g.count() - 1);
    }
    return *slot;
}

void HeroChanged(Client& client)
{
    ++HeroBoard(client).revision;
    RefreshBoardPanels(client);
}

void ShowHero(Client& client)
{
    HeroBoardModel& b = HeroBoard(client);
    // Centred again at each showing, because the main form may have moved since the last one.
    Centre(client, b);
    b.Visible = true;
    b.FrontOrder = ++client.social.FrontCounter;
    HeroChanged(client);
}

void HideHero(Client& client)
{
    // This makes the board when there is none; callers that must not do so test client.social.Hero
    // first.
    HeroBoard(client).Visible = false;
    HeroChanged(client);
}

void ToggleHero(Client& client)
{
    if (HeroBoard(client).Visible)
        HideHero(client);
    else
        ShowHero(client);
}

void HeroNumClick(Client& client, int row)
{
    HeroBoardModel& b = HeroBoard(client);
    b.Num.select(row);
    // The row and the top are read back from the clicked list, so the other four follow what that
    // list actually holds after the selection.
    Align(b, &b.Num, b.Num.ListIndex, b.Num.TopIndex);
    HeroChanged(client);
}

void HeroGradeClick(Client& client, int k, int row)
{
    HeroBoardModel& b = HeroBoard(client);
    if (k < 0 || k > 3) return;
    BoardList& g = b.Grade[static_cast<std::size_t>(k)];
    g.select(row);
    Align(b, &g, g.ListIndex, g.TopIndex);
    HeroChanged(client);
}

void HeroDoubleClick(Client& client, int k)
{
    HeroBoardModel& b = HeroBoard(client);
    if (k < -1 || k > 3) return;
    // Row r stands for hand r + 1: with ListIndex 4 selected, hand 5 is loaded.
    const BoardList& list = k < 0 ? b.Num : b.Grade[static_cast<std::size_t>(k)];
    // With no row selected the number is 0, which loads nothing.
    client.social.seams.loadHandRecord(static_cast<std::int16_t>(list.ListIndex + 1));
    CentreScore(client);
    ShowScore(client);
}

void HeroCloseClick(Client& client) { HideHero(client); }

// The model is emptied in place and not released, so references to it stay valid and the next
// hands fill the same lists.
void ClearHero(Client& client)
{
    HeroBoardModel& b = HeroBoard(client);
    for (QString& id : b.ID) id.clear();
    for (Control& t : b.Tou) t.setPicture(QImage());
    b.Num.clear();
    for (BoardList& g : b.Grade) g.clear();
    for (QString& s : b.sunScore) s.clear();
    b.Visible = false;
    HeroChanged(client);
}

}  // namespace pexadu
