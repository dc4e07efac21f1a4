#include "game/Turn.h"

#include <algorithm>
#include <string>

#include "client/Client.h"
#include "core/Protocol.h"
#include "game/Dispatcher.h"
#include "game/OwnEcho.h"
#include "game/Playable.h"
#include "game/Seats.h"
#include "game/Settlement.h"
#include "game/TablePieces.h"
#include "table/CardCode.h"
#include "table/Form.h"
#include "table/Pictures.h"

namespace pexadu {
namespace {

constexpr std::int16_t kAskPictureBase = 229;
// Cards one other seat can hold: the 34 slots of a hand.
constexpr int kSeatCardsMax = kCardSlots;

bool IsPlay(std::uint8_t kind) { return kind == TurnPlay || kind == TurnFinalPlay; }

void CheckCard(const GameFrame& frame, const char* what)
{
    if (!IsTableCard(frame[turn::Suit], frame[turn::Face]))
        throw BadFrame(std::string(what) + ": card with suit " + std::to_string(frame[turn::Suit]) + " and face " +
                       std::to_string(frame[turn::Face]));
}

bool SameFace(CardCode code, std::uint8_t suit, std::uint8_t face) { return SuitBitOf(code) == suit && FaceOf(code) == face; }

// Whether the player has the card of this suit and face: in the hand, or in a move of his that
// the server has not answered.
bool PlayerHasCard(const Client& client, std::uint8_t suit, std::uint8_t face)
{
    const PlayerState& own = client.table.custom[0];
    const int held = std::clamp<int>(own.CardCount, 0, kCardSlots);
    for (int j = 0; j < held; ++j)
        if (SameFace(own.Cards[static_cast<std::size_t>(j)].Code, suit, face)) return true;
    const std::vector<OwnMove>& kept = client.game.Mine;
    return std::any_of(kept.begin(), kept.end(), [&](const OwnMove& m) { return SameFace(m.code, suit, face); });
}

// Whether one of the own card pictures shows a card of the player's: held (a card in its move
// among them) or carried by a kept move.
bool OwnPictureInUse(const Client& client, int index)
{
    const PlayerState& own = client.table.custom[0];
    const int held = std::clamp<int>(own.CardCount, 0, kCardSlots);
    for (int j = 0; j < held; ++j)
        if (own.Cards[static_cast<std::size_t>(j)].ImageIndex == index) return true;
    const std::vector<OwnMove>& kept = client.game.Mine;
    return std::any_of(kept.begin(), kept.end(), [index](const OwnMove& m) { return m.imageIndex == index; });
}

// The lowest own card picture no card of the player's uses, one past the pictures when all are
// in use, or -1 at the pictures' bound.
int FreeOwnPicture(Client& client)
{
    const int pictures = Form(client).cardImage0.size();
    for (int k = 0; k < pictures && k < kOwnPicturesMax; ++k)
        if (!OwnPictureInUse(client, k)) return k;
    return pictures < kOwnPicturesMax ? pictures : -1;
}

// The giver of a gift: byte 6, or the finisher when the gift was his last card.
int GiverOf(Client& client, const GameFrame& frame)
{
    return RelSeat(client, frame[turn::Finisher] != 0 ? frame[turn::Finisher] : frame[turn::NextSeat]);
}

// Everything the frame's steps index or count is checked here, before the first of them runs.
// Seat bytes need no check: every value maps to a seat.
void CheckTurn(Client& client, const GameFrame& frame)
{
    // The results have ended the hand: a turn frame of it now would start a clock and a move that
    // the settlement knows nothing of.
    if (HandResultsBegun(client)) throw BadFrame("a turn frame after the hand's results");
    const auto& custom = client.table.custom;
    const std::uint8_t kind = frame[turn::Kind];
    if (kind == TurnOpen && AnyCardOnColumns(client)) throw BadFrame("the hand opened again with cards on the columns");
    if (IsPlay(kind)) {
        const int r = RelSeat(client, frame[turn::Seat]);
        CheckCard(frame, "play");
        if (r != 0 && custom[static_cast<std::size_t>(r)].CardCount <= 0) throw BadFrame("play for a seat that holds no card");
    } else if (kind == TurnGive) {
        const int r = RelSeat(client, frame[turn::Seat]);
        CheckCard(frame, "gift");
        if (GiverOf(client, frame) == r) throw BadFrame("gift whose giver is its receiver");
        if (custom[static_cast<std::size_t>(r)].CardCount >= kSeatCardsMax) throw BadFrame("gift past the hand's 34 cards");
        // A card is in one place: a gift of a card the player has would show it twice.
        if (r == 0 && PlayerHasCard(client, frame[turn::Suit], frame[turn::Face]))
            throw BadFrame("gift to the player of a card he has: suit " + std::to_string(frame[turn::Suit]) + ", face " +
                           std::to_string(frame[turn::Face]));
        if (r == 0 && FreeOwnPicture(client) < 0) throw BadFrame("gift past the own card pictures");
        if (frame[turn::Finisher] == 0) {
            const int g = RelSeat(client, frame[turn::NextSeat]);
            if (g != 0 && custom[static_cast<std::size_t>(g)].CardCount <= 0) throw BadFrame("gift from a seat that holds no card");
        }
    }
    // A card on its column is the table's already: naming it again (a frame sent twice) would move
    // a row's ends back or take a card from the hand that the server has laid. The server's echo
    // of the player's own play names the card the play laid there.
    if ((IsPlay(kind) || kind == TurnGive) && LiesOnColumn(client, frame[turn::Suit], frame[turn::Face]) &&
        !(IsAboutOwnAct(client, frame) && IsKeptPlayOnColumn(client, frame)))
        throw BadFrame("a card already on its column: suit " + std::to_string(frame[turn::Suit]) + ", face " +
                       std::to_string(frame[turn::Face]));
    if (frame[turn::Finisher] != 0) {
        const int place = frame[turn::Place];
        if (place < 1 || place > 3) throw BadFrame("finisher's place " + std::to_string(place));
    }
}

void ShowAsk(Client& client, const GameFrame& frame)
{
    const int a = RelSeat(client, frame[turn::Seat]);
    MainFormModel& f = Form(client);
    // The player's own ask keeps the picture the ask put there: 229 names no picture.
    LoadGifIntoImage(client, f.Speak[a], static_cast<std::int16_t>(kAskPictureBase + 3 * a));
    f.Speak[a].Visible = true;
    f.Pic1.bringToFront(f.Speak[a]);
}

void GiveToPlayer(Client& client, const GameFrame& frame)
{
    MainFormModel& f = Form(client);
    PlayerState& own = client.table.custom[0];
    const int n = own.CardCount;
    // A picture that no card of the player's shows: those of cards laid or given are free again,
    // so no number of gifts in a hand runs out of pictures. CheckTurn found one.
    const auto k = static_cast<std::int16_t>(FreeOwnPicture(client));
    if (k < 0 || n < 0 || n >= kCardSlots) return;
    CardSlot& slot = own.Cards[static_cast<std::size_t>(n)];
    slot.Code = static_cast<CardCode>(frame::readBigEndian32(frame, turn::CardId));
    slot.ImageIndex = k;
    if (!f.cardImage0.has(k)) {
        f.cardImage0.createUpTo(k);
        Control& made = f.cardImage0[k];
        made.Width = static_cast<float>(90 * client.core.ScaleX);
        made.Height = static_cast<float>(120 * client.core.ScaleY);
        made.Visible = false;
    }
    Control& card = f.cardImage0[k];
    card.setStretch(true);
    ShowCardImage(client, 0, k, CardPicCode(slot.Code));
    const double sx = client.core.ScaleX;
    const double w = f.cardImage0[0].Width;
    const double step = w * (sx == 1.0 ? 0.22 : 0.3) * sx;
    // An empty hand has no last card to stand beside: the gift takes the hand's first place.
    const Control* last = n > 0 ? f.cardImage0.get(own.Cards[static_cast<std::size_t>(n - 1)].ImageIndex) : nullptr;
    card.Left = last ? static_cast<float>(last->Left + step) : static_cast<float>(300 * sx);
    card.Top = static_cast<float>(client.table.HandBaseline - f.cardImage0[0].Height / 5);
    card.Visible = true;
    card.Enabled = true;
    f.Pic1.bringToFront(card);
    ++own.CardCount;
    own.Index = static_cast<std::int16_t>(FreeOwnPicture(client));
    client.game.HandResortPending = true;
}

void GiveToOther(Client& client, int r)
{
    PlayerState& seat = client.table.custom[static_cast<std::size_t>(r)];
    ++seat.CardCount;
    ShowCount(client, r);
    if (seat.CardCount <= 13) {
        ShowFan(client, r, seat.CardCount);
        MainFormModel& f = Form(client);
        f.Pic1.bringToFront(f.Speak[r]);
    }
}

void OnGive(Client& client, const GameFrame& frame)
{
    const int r = RelSeat(client, frame[turn::Seat]);
    const bool lastCard = frame[turn::Finisher] != 0;
    // The giver acts next, unless the gift was his last card: then he is the finisher.
    const int g = GiverOf(client, frame);
    if (r == 0)
        GiveToPlayer(client, frame);
    else
        GiveToOther(client, r);
    if (g == 0 && r != 0) OnOwnTurnFrame(client, frame, true);
    if (lastCard) return;
    if (g == 0) return;  // the player's own gift has left the hand
    PlayerState& giver = client.table.custom[static_cast<std::size_t>(g)];
    --giver.CardCount;
    ShowCount(client, g);
}

QString Signed(std::int32_t v) { return QString::number(v); }

// True when this was the hand's third finisher: the hand results follow, nobody acts.
bool OnFinisher(Client& client, const GameFrame& frame)
{
    GameState& game = client.game;
    MainFormModel& f = Form(client);
    const int fin = RelSeat(client, frame[turn::Finisher]);
    if (fin == 0) ClearOwnHand(client);
    client.table.custom[static_cast<std::size_t>(fin)].CardCount = 0;
    if (fin >= 1) {
        f.shanImage[fin - 1].Visible = false;
        ShowCount(client, fin);
    }
    game.seams.setDetailsLeft(fin, QStringLiteral("跑完"));
    game.CardBalance[static_cast<std::size_t>(fin)] += frame[turn::Won];
    game.seams.setDetailsBalance(fin, Signed(game.CardBalance[static_cast<std::size_t>(fin)]));
    const int place = frame[turn::Place];
    for (int i = 0; i <= 3 - place; ++i) {
        const int s = RelSeat(client, frame[turn::Left + 2 * static_cast<std::size_t>(i)]);
        const int m = frame[turn::Left + 1 + 2 * static_cast<std::size_t>(i)];
        game.seams.setDetailsLeft(s, QString::number(m));
        game.CardBalance[static_cast<std::size_t>(s)] -= m;
        game.seams.setDetailsBalance(s, Signed(game.CardBalance[static_cast<std::size_t>(s)]));
    }
    if (!client.core.AwayQuickPlay) game.seams.showDetails();
    ++game.FinishedCount;
    return game.FinishedCount >= 3;
}

}  // namespace

bool EndsOwnTurn(Client& client, const GameFrame& frame)
{
    if (frame[frame::MsgNo] == MsgDeal) return frame[frame::SeatBit] == client.table.custom[0].ServerSeat;
    // The hand's results end it for the player, as the own deal does.
    if (frame[frame::MsgNo] == MsgHandResult) return CountsResult(client, frame);
    if (frame[frame::MsgNo] != MsgTurn) return false;
    try {
        CheckTurn(client, frame);
    } catch (const BadFrame&) {
        return false;
    }
    return true;
}

void OnTurn(Client& client, const GameFrame& frame)
{
    CheckTurn(client, frame);
    // The server's frame about another seat's act, or one opening the hand, says the player's turn
    // is over: whatever of it the server has not taken goes back first.
    if (!IsAboutOwnAct(client, frame)) OnTurnPassedOver(client);
    GameState& game = client.game;
    game.RightClickPlay = false;
    game.MyTurnCountdown = false;
    game.GiveMode = false;

    const std::uint8_t kind = frame[turn::Kind];
    switch (kind) {
    case TurnOpen:
        game.FirstPlayPending = true;
        break;
    case TurnPlay:
    case TurnFinalPlay: {
        MainFormModel& f = Form(client);
        for (int s = 0; s <= 3; ++s) f.Speak[s].Visible = false;
        ShowOtherPlay(client, frame);
        break;
    }
    case TurnAsk:
        game.GiveMode = true;
        if (RelSeat(client, frame[turn::Seat]) == 0) OnOwnAsk(client);
        ShowAsk(client, frame);
        break;
    case TurnGive:
        OnGive(client, frame);
        break;
    default:
        break;
    }
    if (frame[turn::Finisher] != 0 && OnFinisher(client, frame)) return;
    if (kind == TurnFinalPlay) return;
    NextActorStep(client, frame);
}

}  // namespace pexadu
