#include "game/Turn.h"

#include <algorithm>
#include <string>

#include "client/Client.h"
#include "core/Protocol.h"
#include "game/Dispatcher.h"
#include "game/OwnEcho.h"
#include "game/Playable.h"
#include "game/Seats.h"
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

// Everything the frame's steps index or count is checked here, before the first of them runs.
// Seat bytes need no check: every value maps to a seat.
void CheckTurn(Client& client, const GameFrame& frame)
{
    const auto& custom = client.table.custom;
    const std::uint8_t kind = frame[turn::Kind];
    if (IsPlay(kind)) {
        const int r = RelSeat(client, frame[turn::Seat]);
        CheckCard(frame, "play");
        if (r != 0 && custom[static_cast<std::size_t>(r)].CardCount <= 0) throw BadFrame("play for a seat that holds no card");
    } else if (kind == TurnGive) {
        const int r = RelSeat(client, frame[turn::Seat]);
        CheckCard(frame, "gift");
        if (custom[static_cast<std::size_t>(r)].CardCount >= kSeatCardsMax) throw BadFrame("gift past the hand's 34 cards");
        if (r == 0 && custom[0].Index >= kOwnPicturesMax) throw BadFrame("gift past the own card pictures");
        if (frame[turn::Finisher] == 0) {
            const int g = RelSeat(client, frame[turn::NextSeat]);
            if (g != 0 && g != r && custom[static_cast<std::size_t>(g)].CardCount <= 0) throw BadFrame("gift from a seat that holds no card");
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
    const std::int16_t k = own.Index;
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
    ++own.Index;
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
    const int g = RelSeat(client, lastCard ? frame[turn::Finisher] : frame[turn::NextSeat]);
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
