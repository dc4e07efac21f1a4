/*
 * Keeps the settlement board's place, visibility, stacking number, drag state and contents.
 * ScoreBoard() makes the model on first use, and changes to what the player sees end in
 * ScoreChanged, which raises the revision and refreshes the panels. The mouse functions turn a
 * left press into either a close or a drag.
 */
#include "social/ScoreBoard.h"

#include <cstdio>

#include "client/Client.h"
#include "social/BoardPanels.h"
#include "social/SideWindow.h"
#include "social/SocialState.h"
#include "table/Form.h"

namespace pexadu {
namespace {

Control Portrait()
{
    Control c;
    c.kind = ControlKind::Image;
    c.Stretch = true;
    return c;
}

}  // namespace

ScoreBoardModel::ScoreBoardModel()
{
    for (int s = 0; s < 4; ++s) {
        ID[static_cast<std::size_t>(s)] = QStringLiteral("玩家%1").arg(s);
        Control& t = Tou[static_cast<std::size_t>(s)];
        t = Portrait();
        t.Left = score::kTou[static_cast<std::size_t>(s)].left;
        t.Top = score::kTou[static_cast<std::size_t>(s)].top;
        t.Width = score::kTou[static_cast<std::size_t>(s)].width;
        t.Height = score::kTou[static_cast<std::size_t>(s)].height;
    }
}

ScoreBoardModel& ScoreBoard(Client& client)
{
    auto& slot = client.social.Score;
    if (!slot) {
        // The slot must be filled before CentreScore runs, because that calls ScoreBoard again and
        // would recurse without end on an empty slot.
        slot = std::make_shared<ScoreBoardModel>();
        slot->Alpha = TranslucentOnNt5Or6(client.sys.screen.systemVersion()) ? kSideAlpha : 255;
        CentreScore(client);
    }
    return *slot;
}

void ScoreChanged(Client& client)
{
    ++ScoreBoard(client).revision;
    RefreshBoardPanels(client);
}

void CentreScore(Client& client)
{
    ScoreBoardModel& b = ScoreBoard(client);
    const MainFormModel& f = Form(client);
    b.Left = f.Left + (f.Width - kScoreWidth) / 2;
    b.Top = f.Top + (f.Height - kScoreHeight) / 2;
    ScoreChanged(client);
}

void ShowScore(Client& client)
{
    std::fprintf(stderr, "score board shown\n");
    ScoreBoardModel& b = ScoreBoard(client);
    b.Visible = true;
    // Counting up before the assignment gives this board a higher number than the counter has
    // handed out before.
    b.FrontOrder = ++client.social.FrontCounter;
    ScoreChanged(client);
}

void HideScore(Client& client)
{
    ScoreBoardModel& b = ScoreBoard(client);
    b.Visible = false;
    // Ends a drag in progress, so a late pointer move cannot shift the hidden board.
    b.Dragging = false;
    ScoreChanged(client);
}

void ToggleScore(Client& client, std::int16_t hand)
{
    if (ScoreBoard(client).Visible) {
        HideScore(client);
        return;
    }
    CentreScore(client);
    client.social.seams.loadHandRecord(hand);
    ShowScore(client);
}

void ScoreMouseDown(Client& client, std::int16_t button, float x, float y)
{
    ScoreBoardModel& b = ScoreBoard(client);
    if (button != kLeftButton) return;
    if (score::kClose.contains(x, y)) {
        HideScore(client);
        return;
    }
    b.Dragging = true;
    b.GripX = x;
    b.GripY = y;
}

void ScoreMouseMove(Client& client, float x, float y)
{
    ScoreBoardModel& b = ScoreBoard(client);
    if (!b.Dragging) return;
    // Pointer positions are relative to the board, which moves along, so the grip stays fixed
    // during a drag: gripped at 50 and now at 53, the board moves 3 to the right and the pointer
    // is at 50 again.
    b.Left += x - b.GripX;
    b.Top += y - b.GripY;
    ScoreChanged(client);
}

void ScoreMouseUp(Client& client) { ScoreBoard(client).Dragging = false; }

void ClearScoreLists(Client& client)
{
    for (BoardList& list : ScoreBoard(client).State) list.clear();
    ScoreChanged(client);
}

void ClearScore(Client& client)
{
    ScoreBoardModel& b = ScoreBoard(client);
    for (QString& id : b.ID) id.clear();
    // Only the picture is dropped; the portrait keeps the place and size set by the constructor.
    for (Control& t : b.Tou) t.setPicture(QImage());
    for (BoardList& list : b.State) list.clear();
    b.Visible = false;
    b.Dragging = false;
    ScoreChanged(client);
}

}  // namespace pexadu
