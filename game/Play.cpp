#include "game/Play.h"

#include <algorithm>

#include "client/Client.h"
#include "core/TextHelpers.h"
#include "core/Protocol.h"
#include "core/Rings.h"
#include "game/OwnEcho.h"
#include "game/Playable.h"
#include "game/TablePieces.h"
#include "table/CardCode.h"
#include "table/Form.h"
#include "table/Hand.h"

namespace pexadu {
namespace {

constexpr std::size_t kActionCardByte = 10;

struct Selection {
    int raised = 0;
    int slot = -1;  // the first raised card's slot
};

Selection RaisedCards(Client& client)
{
    Selection s;
    MainFormModel& f = Form(client);
    const PlayerState& own = client.table.custom[0];
    const int held = std::clamp<int>(own.CardCount, 0, kCardSlots);
    for (int j = 0; j < held; ++j) {
        const Control* card = f.cardImage0.get(own.Cards[static_cast<std::size_t>(j)].ImageIndex);
        if (!card || card->Top >= client.table.HandBaseline) continue;
        if (s.raised++ == 0) s.slot = j;
    }
    return s;
}

bool IsFramed(const GameState& game, std::int16_t imageIndex)
{
    const int n = std::min<int>(game.PlayableCards[0], kPlayableMax);
    for (int i = 1; i <= n; ++i)
        if (game.PlayableCards[static_cast<std::size_t>(i)] == imageIndex) return true;
    return false;
}

// Clears the flag on every way out, so one stuck turn cannot lock the next.
struct InProgress {
    bool& flag;
    explicit InProgress(bool& f) : flag(f) { flag = true; }
    ~InProgress() { flag = false; }
};

// False when the server's word on the move came while its card moved: the move lays nothing.
bool PlayToColumn(Client& client, const CardSlot& slot, std::uint32_t id)
{
    MainFormModel& f = Form(client);
    GameState& game = client.game;
    game.FirstPlayPending = false;
    const std::uint8_t suit = SuitOf(slot.Code);
    const std::uint8_t face = FaceOf(slot.Code);
    const bool lastCard = client.table.custom[0].CardCount == 1;
    // The move stops where the server's word finds it: the picture is then back in the hand, on
    // a column by the server's play, or another card's in a new hand.
    MoveToColumn(client, 0, slot.ImageIndex, f.cardImage0[slot.ImageIndex], suit, face, !lastCard,
                 [&client, id] { return MoveKept(client, id); });
    if (!MoveKept(client, id)) return false;
    f.cardImage0[slot.ImageIndex].Visible = false;
    ShowColumnCard(client, suit, face);
    return true;
}

}  // namespace

void TakeOutOfHand(PlayerState& own, std::int16_t imageIndex)
{
    const int held = std::clamp<int>(own.CardCount, 0, kCardSlots);
    for (int i = 0; i < held; ++i) {
        if (own.Cards[static_cast<std::size_t>(i)].ImageIndex != imageIndex) continue;
        for (int j = i; j + 1 < held; ++j) own.Cards[static_cast<std::size_t>(j)] = own.Cards[static_cast<std::size_t>(j + 1)];
        own.Cards[static_cast<std::size_t>(held - 1)].ImageIndex = -1;
        own.CardCount = static_cast<std::int16_t>(held - 1);
        return;
    }
}

void LayOutHand(Client& client)
{
    MainFormModel& f = Form(client);
    const PlayerState& own = client.table.custom[0];
    const int n = std::clamp<int>(own.CardCount, 0, kCardSlots);
    const double sx = client.core.ScaleX;
    const double w = f.cardImage0[0].Width;
    const bool full = sx == 1.0;
    const double a = full ? 0.22 : 0.3;
    const double b = full ? 0.18 : 0.25;
    for (int i = 0; i < n; ++i) {
        Control* card = f.cardImage0.get(own.Cards[static_cast<std::size_t>(i)].ImageIndex);
        if (!card) continue;
        card->Visible = false;
        card->Left = static_cast<float>(sx * (i * a * w + (13 - n) * b * w + 300));
        card->Visible = true;
        card->Enabled = true;
        f.Pic1.bringToFront(*card);
    }
}

GameFrame BuildAction(const Client& client, ActionKind kind, std::uint8_t cardId)
{
    GameFrame action{};
    action[frame::MsgNo] = MsgAction;
    action[frame::SeatBit] = client.table.custom[0].ServerSeat;
    action[frame::SubType] = kind;
    action[kActionCardByte] = kind == ActionAsk ? 0 : cardId;
    return action;
}

void judgechupai(Client& client, std::int16_t)
{
    GameState& game = client.game;
    if (!client.core.MyTurn || game.ActionInProgress) return;
    const Selection s = RaisedCards(client);
    if (s.raised == 0) return;
    const CardSlot slot = client.table.custom[0].Cards[static_cast<std::size_t>(s.slot)];
    const bool legal = s.raised == 1 && (game.GiveMode || IsFramed(game, slot.ImageIndex));
    if (!legal) {
        game.seams.showIllegalPlay(QStringLiteral("不符合规则！"));
        return;
    }

    InProgress busy(game.ActionInProgress);
    MainFormModel& f = Form(client);
    // Every own picture, those made for gifts too: a card raised during the move would be taken
    // for part of this play.
    for (int i = 0; i < f.cardImage0.size(); ++i) f.cardImage0[i].Enabled = false;
    game.RightClickPlay = false;
    game.CountdownSeconds = client.core.CountdownPreset;
    client.core.jobs.turnTimer.stop();
    f.Number.Visible = false;
    f.Time_Img.Visible = false;
    for (int i = 0; i <= 2; ++i) {
        f.Operation[i].Visible = false;
        f.Operation[i].Enabled = false;
    }

    GameFrame action = BuildAction(client, game.GiveMode ? ActionGive : ActionPlay, CardIdOf(slot.Code));
    const std::uint32_t id = ++game.MovesMade;
    game.Mine.push_back(OwnMove{OwnMove::Moving, game.GiveMode, slot.Code, slot.ImageIndex, game.FirstPlayPending, id,
                                f.cardImage0[slot.ImageIndex].Left});
    if (game.GiveMode) {
        f.cardImage0[slot.ImageIndex].Visible = false;
        PlaySystemSound(client, "pk", "sys110.wav");
    } else if (!PlayToColumn(client, slot, id)) {
        // What ended the move has put its card where the server's word leaves it, and whatever
        // turn it opened meanwhile is the player's to act on.
        return;
    }

    const auto mine = std::find_if(game.Mine.begin(), game.Mine.end(), [id](const OwnMove& m) { return m.id == id; });
    if (mine == game.Mine.end()) return;
    mine->stage = OwnMove::Queued;
    client.core.MyTurn = false;
    SendFrame(client, action);
    TakeOutOfHand(client.table.custom[0], slot.ImageIndex);
    LayOutHand(client);
    client.table.seams.hideChuPai();
    for (int i = 0; i <= 7; ++i) f.imgVarlokuang[i].Visible = false;
    game.PlayableCards.fill(0);
}

}  // namespace pexadu
