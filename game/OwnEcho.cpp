#include "game/OwnEcho.h"

#include <algorithm>

#include "client/Client.h"
#include "core/TextHelpers.h"
#include "game/Play.h"
#include "game/Playable.h"
#include "game/Turn.h"
#include "table/CardCode.h"
#include "table/Form.h"
#include "table/Hand.h"

namespace pexadu {
namespace {

bool SameCard(CardCode code, const GameFrame& frame)
{
    return CardIdOf(code) == frame[turn::CardId] && FaceOf(code) == frame[turn::Face] &&
           SuitBitOf(code) == frame[turn::Suit];
}

int HeldSlotOf(const Client& client, const GameFrame& frame)
{
    const PlayerState& own = client.table.custom[0];
    const int held = std::clamp<int>(own.CardCount, 0, kCardSlots);
    for (int j = 0; j < held; ++j)
        if (SameCard(own.Cards[static_cast<std::size_t>(j)].Code, frame)) return j;
    return -1;
}

Control* ColumnCard(Client& client, std::uint8_t suitBit, std::uint8_t face)
{
    if (!IsTableCard(suitBit, face)) return nullptr;
    ControlArray* column = Form(client).column(GetBitIndex(suitBit));
    return column ? column->get(face - 1) : nullptr;
}

// The queued card back into the hand, sorted in, and off its column with the ends it moved.
void PutBack(Client& client, const OwnMove& mine)
{
    PlayerState& own = client.table.custom[0];
    const int held = std::clamp<int>(own.CardCount, 0, kCardSlots);
    Control* card = Form(client).cardImage0.get(mine.imageIndex);
    if (held >= kCardSlots || !card || IsOwnHandCard(client, mine.imageIndex)) return;
    own.Cards[static_cast<std::size_t>(held)] = CardSlot{mine.code, mine.imageIndex};
    own.CardCount = static_cast<std::int16_t>(held + 1);
    card->Top = client.table.HandBaseline;
    if (!mine.give) {
        if (Control* laid = ColumnCard(client, SuitBitOf(mine.code), FaceOf(mine.code))) laid->Visible = false;
        client.game.LayoutEnds = mine.ends;
        client.game.FirstPlayPending = mine.firstPlayPending;
    }
    SortAndShowHand(client, 0, own.CardCount);
    LayOutHand(client);
}

// What the player's own move showed is taken back. False while its card still moves: the move
// is judgechupai's, and it puts that picture right when it ends.
bool TakeBackOwnMove(Client& client)
{
    GameState& game = client.game;
    OwnMove& mine = game.Mine;
    switch (mine.stage) {
    case OwnMove::None:
        return true;
    case OwnMove::Moving:
        // The ends wait for the move's end, which now lays nothing; only the flag moved already.
        mine.overtaken = true;
        game.FirstPlayPending = mine.firstPlayPending;
        return false;
    case OwnMove::Queued:
        PutBack(client, mine);
        mine = OwnMove{};
        return true;
    }
    return true;
}

void EndOwnTurn(Client& client)
{
    GameState& game = client.game;
    MainFormModel& f = Form(client);
    client.core.MyTurn = false;
    game.MyTurnCountdown = false;
    game.RightClickPlay = false;
    for (int i = 0; i <= 2; ++i) {
        f.Operation[i].Visible = false;
        f.Operation[i].Enabled = false;
    }
    for (int i = 0; i <= 7; ++i) f.imgVarlokuang[i].Visible = false;
    game.PlayableCards.fill(0);
    game.seams.closeGiveConfirmation();
    client.table.seams.hideChuPai();
    const PlayerState& own = client.table.custom[0];
    const int held = std::clamp<int>(own.CardCount, 0, kCardSlots);
    for (int j = 0; j < held; ++j)
        if (Control* card = f.cardImage0.get(own.Cards[static_cast<std::size_t>(j)].ImageIndex))
            card->Top = client.table.HandBaseline;
}

// The server's card out of the hand; a play lands on its column and moves the ends, as another
// seat's card does, whether or not the hand still held it.
void LeaveHand(Client& client, const GameFrame& frame, bool gift, bool move)
{
    GameState& game = client.game;
    MainFormModel& f = Form(client);
    PlayerState& own = client.table.custom[0];
    const std::uint8_t suit = frame[turn::Suit];
    const std::uint8_t face = frame[turn::Face];
    if (const int j = HeldSlotOf(client, frame); j >= 0) {
        const std::int16_t k = own.Cards[static_cast<std::size_t>(j)].ImageIndex;
        // The frame's card was checked as one the table can lay before the frame's steps ran.
        if (const Control* card = f.cardImage0.get(k); card && move && !gift)
            MoveToColumn(client, 0, k, *card, suit, face, own.CardCount != 1);
        // Looked up again: the pumped move may have run code that touched the table.
        if (Control* card = f.cardImage0.get(k)) card->Visible = false;
        TakeOutOfHand(own, k);
    }
    if (!gift) {
        game.FirstPlayPending = false;
        LayCardOnEnds(game, suit, face);
        ShowColumnCard(client, suit, face);
    }
    LayOutHand(client);
}

}  // namespace

void OnOwnTurnFrame(Client& client, const GameFrame& frame, bool gift)
{
    OwnMove& mine = client.game.Mine;
    if (mine.stage == OwnMove::Queued && mine.give == gift && SameCard(mine.code, frame)) {
        mine = OwnMove{};
        return;
    }
    const bool move = TakeBackOwnMove(client);
    // Before the card moves: a click pumped inside the move must find the turn over.
    EndOwnTurn(client);
    LeaveHand(client, frame, gift, move);
}

void OnOwnAsk(Client& client)
{
    if (client.game.Mine.stage == OwnMove::None && !client.core.MyTurn) return;
    TakeBackOwnMove(client);
    EndOwnTurn(client);
}

void ClearOwnHand(Client& client)
{
    const PlayerState& own = client.table.custom[0];
    const int held = std::clamp<int>(own.CardCount, 0, kCardSlots);
    for (int j = 0; j < held; ++j)
        if (Control* card = Form(client).cardImage0.get(own.Cards[static_cast<std::size_t>(j)].ImageIndex))
            card->Visible = false;
}

}  // namespace pexadu
