#include "game/OwnEcho.h"

#include <algorithm>

#include "client/Client.h"
#include "core/Rings.h"
#include "core/TextHelpers.h"
#include "game/Play.h"
#include "game/Playable.h"
#include "game/Seats.h"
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

// The order the hand is shown in: spades, hearts, clubs, diamonds, each from the king down.
int SortKey(CardCode code)
{
    const int row = LayoutRow(SuitOf(code));
    return (row < 0 ? 4 : row) * 16 + (15 - FaceOf(code));
}

// The card back into its sorted place among the held slots, each slot keeping its picture: a
// card still moving in its own picture stays the card it is.
void SortIn(PlayerState& own, CardSlot slot)
{
    const int held = std::clamp<int>(own.CardCount, 0, kCardSlots);
    int at = 0;
    while (at < held && SortKey(own.Cards[static_cast<std::size_t>(at)].Code) <= SortKey(slot.Code)) ++at;
    for (int j = held; j > at; --j) own.Cards[static_cast<std::size_t>(j)] = own.Cards[static_cast<std::size_t>(j - 1)];
    own.Cards[static_cast<std::size_t>(at)] = slot;
    own.CardCount = static_cast<std::int16_t>(held + 1);
}

// One kept move taken back: its card back in the hand at the baseline, and off its column.
void PutBack(Client& client, const OwnMove& mine)
{
    PlayerState& own = client.table.custom[0];
    Control* card = Form(client).cardImage0.get(mine.imageIndex);
    if (!card) return;
    // A moving card never left its slot; a queued one did.
    if (mine.stage == OwnMove::Queued) {
        if (own.CardCount >= kCardSlots || IsOwnHandCard(client, mine.imageIndex)) return;
        SortIn(own, CardSlot{mine.code, mine.imageIndex});
        if (!mine.give) {
            const std::uint8_t suit = SuitBitOf(mine.code);
            if (IsTableCard(suit, FaceOf(mine.code))) {
                (*Form(client).column(GetBitIndex(suit)))[FaceOf(mine.code) - 1].Visible = false;
                EndsFromColumn(client, suit);
            }
        }
    }
    card->Top = client.table.HandBaseline;
    if (!mine.give && mine.firstPlayPending && !AnyCardOnColumns(client)) client.game.FirstPlayPending = true;
}

// Every kept move back, the newest first.
void TakeBackAll(Client& client)
{
    std::vector<OwnMove>& kept = client.game.Mine;
    if (kept.empty()) return;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) PutBack(client, *it);
    kept.clear();
    LayOutHand(client);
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

// The server's card out of the hand; a play lands on its column, as another seat's card does,
// whether or not the hand still held it.
void LeaveHand(Client& client, const GameFrame& frame, bool gift)
{
    GameState& game = client.game;
    MainFormModel& f = Form(client);
    PlayerState& own = client.table.custom[0];
    const std::uint8_t suit = frame[turn::Suit];
    const std::uint8_t face = frame[turn::Face];
    if (const int j = HeldSlotOf(client, frame); j >= 0) {
        const std::int16_t k = own.Cards[static_cast<std::size_t>(j)].ImageIndex;
        // The frame's card was checked as one the table can lay before the frame's steps ran.
        if (const Control* card = f.cardImage0.get(k); card && !gift)
            MoveToColumn(client, 0, k, *card, suit, face, own.CardCount != 1);
        // Looked up again: the pumped move may have run code that touched the table.
        if (Control* card = f.cardImage0.get(k)) card->Visible = false;
        TakeOutOfHand(own, k);
    }
    if (!gift) {
        game.FirstPlayPending = false;
        ShowColumnCard(client, suit, face);
    }
    LayOutHand(client);
}

// The own turn is open, or was until its clock ran out with the server's frame already waiting
// (the time-out then played nothing and left the turn's marks for that frame), or a move waits.
bool TurnOpenOrMoveKept(const Client& client)
{
    return client.core.MyTurn || client.game.MyTurnCountdown || !client.game.Mine.empty();
}

// The own turn is over by the server's word: no action of it may go out after this.
void TurnOverByTheServer(Client& client)
{
    WithdrawActions(client);
    if (!TurnOpenOrMoveKept(client)) return;
    TakeBackAll(client);
    EndOwnTurn(client);
}

}  // namespace

void OnOwnTurnFrame(Client& client, const GameFrame& frame, bool gift)
{
    std::vector<OwnMove>& kept = client.game.Mine;
    const auto named = std::find_if(kept.begin(), kept.end(), [&](const OwnMove& m) {
        return m.stage == OwnMove::Queued && m.give == gift && SameCard(m.code, frame);
    });
    if (named != kept.end()) {
        // The frame ends the turn of that move: an action of it still waiting to go out (the link
        // was down when it was queued) was never the server's to take, for the server acted for
        // the player with the same card, and must not reach it after a reconnect.
        WithdrawActions(client);
        // The server takes the moves in the order they went out: those before this one it refused.
        const std::vector<OwnMove> passed(kept.begin(), named);
        kept.erase(kept.begin(), named + 1);
        for (auto it = passed.rbegin(); it != passed.rend(); ++it) PutBack(client, *it);
        if (!passed.empty()) LayOutHand(client);
        return;
    }
    WithdrawActions(client);
    TakeBackAll(client);
    // Before the card moves: a click pumped inside the move must find the turn over.
    EndOwnTurn(client);
    LeaveHand(client, frame, gift);
}

void OnOwnAsk(Client& client) { TurnOverByTheServer(client); }

void OnTurnPassedOver(Client& client) { TurnOverByTheServer(client); }

void EndMovesOfHand(Client& client)
{
    WithdrawActions(client);
    if (!TurnOpenOrMoveKept(client)) return;
    // A card stopped in its move never left its slot: it stays in the hand where it stood.
    for (const OwnMove& mine : client.game.Mine)
        if (mine.stage == OwnMove::Moving)
            if (Control* card = Form(client).cardImage0.get(mine.imageIndex)) card->Left = mine.homeLeft;
    client.game.Mine.clear();
    EndOwnTurn(client);
}

bool MoveKept(const Client& client, std::uint32_t id)
{
    const std::vector<OwnMove>& kept = client.game.Mine;
    return std::any_of(kept.begin(), kept.end(), [id](const OwnMove& m) { return m.id == id; });
}

bool IsAboutOwnAct(const Client& client, const GameFrame& frame)
{
    switch (frame[turn::Kind]) {
    case TurnPlay:
    case TurnFinalPlay:
    case TurnAsk:
        return RelSeat(client, frame[turn::Seat]) == 0;
    case TurnGive: {
        // The giver is byte 6, or the finisher when the gift was his last card.
        const std::uint8_t giver = frame[turn::Finisher] != 0 ? frame[turn::Finisher] : frame[turn::NextSeat];
        return RelSeat(client, giver) == 0 && RelSeat(client, frame[turn::Seat]) != 0;
    }
    default:
        return false;
    }
}

bool IsKeptPlayOnColumn(const Client& client, const GameFrame& frame)
{
    const std::vector<OwnMove>& kept = client.game.Mine;
    return std::any_of(kept.begin(), kept.end(),
                       [&](const OwnMove& m) { return m.stage == OwnMove::Queued && !m.give && SameCard(m.code, frame); });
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
