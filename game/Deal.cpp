/*
 * Takes the deal frame that begins a hand and brings the client from the last hand into the new
 * one. OnDeal first does what any deal requires, then goes on only if the frame is addressed to
 * the own seat. It checks the own part, clears the last hand, lets DealHand store and show the
 * cards, and finally sets the counts and flags of play. The order matters, because DealHand
 * appends to the own hand and relies on a count of zero and on a frame already checked.
 */
#include "game/Deal.h"

#include <string>

#include "client/Client.h"
#include "core/Lobby.h"
#include "core/Rings.h"
#include "game/Dispatcher.h"
#include "game/OwnEcho.h"
#include "core/FrameText.h"
#include "game/Playable.h"
#include "game/Seats.h"
#include "game/Settlement.h"
#include "game/TablePieces.h"
#include "table/CardCode.h"
#include "table/Form.h"
#include "table/Hand.h"
#include "table/Pictures.h"

namespace pexadu {
namespace {

constexpr std::size_t kRecipientByte = frame::SeatBit;
constexpr std::size_t kStarterByte = 11;
constexpr std::size_t kCountByte = 15;
// Fourteen cards of four bytes fill 16 to 71, right up to kNoteAloneByte, so kDealCardsMax cannot
// grow within this layout.
constexpr std::size_t kCardsByte = 16;
constexpr std::size_t kNoteAloneByte = 72;

// Card 2, for example, is read from byte 24. The index is not checked here; CheckOwnDeal bounds
// the count first.
CardCode DealtCard(const GameFrame& frame, int i)
{
    return static_cast<CardCode>(frame::readLittleEndian32(frame, kCardsByte + 4 * static_cast<std::size_t>(i)));
}

// The own part of the frame is checked whole before the hand changes.
void CheckOwnDeal(const GameFrame& frame)
{
    const int n = frame[kCountByte];
    if (n > kDealCardsMax) throw BadFrame("deal of " + std::to_string(n) + " cards");
    for (int i = 0; i < n; ++i) {
        const CardCode code = DealtCard(frame, i);
        if (!IsTableCard(SuitBitOf(code), FaceOf(code))) throw BadFrame("deal with card " + std::to_string(i) + " out of range");
    }
    // This is the highest byte of the little-endian id. From 0x80 on, the id would turn negative
    // in the signed CurrentGameId.
    if (frame[frame::GameId + 3] >= 0x80) throw BadFrame("deal with a game id above 2^31 - 1");
}

// A message number of 0 marks the slot as empty, so clearing it after sending keeps the frame from
// going out twice. A frame still on hold stays where it is.
void ReleaseHeld(Client& client, GameFrame& held, bool holding)
{
    if (held[frame::MsgNo] == 0 || holding) return;
    SendFrame(client, held);
    held[frame::MsgNo] = 0;
}

}  // namespace

void DealHand(Client& client, const GameFrame& frame)
{
    MainFormModel& f = Form(client);
    PlayerState& own = client.table.custom[0];
    PlaySystemSound(client, "voices", "sys010.wav");

    const int n = frame[kCountByte];
    // Appends at CardCount, so the caller must have set it to zero; cards beyond kCardSlots are
    // not stored.
    for (int i = 0; i < n && own.CardCount < kCardSlots; ++i)
        own.Cards[static_cast<std::size_t>(own.CardCount++)].Code = DealtCard(frame, i);

    const double sx = client.core.ScaleX;
    const double w = f.cardImage0[0].Width;
    for (int j = 0; j < own.CardCount; ++j) {
        CardSlot& slot = own.Cards[static_cast<std::size_t>(j)];
        // Slot and image start out with the same number; SortAndShowHand then orders the hand.
        slot.ImageIndex = static_cast<std::int16_t>(j);
        Control& card = f.cardImage0[j];
        card.setStretch(true);
        ShowCardImage(client, 0, slot.ImageIndex, CardPicCode(slot.Code));
        // The scale picks the spacing as well as the size. With a card width of 100, card 3 lies
        // at 366 at scale 1 (22 * 3 + 300), and at 437.5 at scale 1.25 (1.25 * (30 * 3 + 260)).
        card.Left = static_cast<float>(sx == 1.0 ? sx * (w * 0.22 * j + 300) : sx * (w * 0.3 * j + 260));
        card.Top = client.table.HandBaseline;
        card.Visible = true;
        // Raised from left to right, so each card overlaps its left neighbour and the left edges
        // stay visible.
        f.Pic1.bringToFront(card);
    }
    SortAndShowHand(client, 0, own.CardCount);

    for (int seat = 1; seat <= 3; ++seat)
        for (int k = 0; k < kCardSlots; ++k)
            client.table.custom[static_cast<std::size_t>(seat)].Cards[static_cast<std::size_t>(k)].ImageIndex = static_cast<std::int16_t>(k);

    const GifIdTables& gif = client.table.gif;
    const std::int16_t fans[] = {gif.FanGifIds1[12], gif.FanGifIds2[12], gif.FanGifIds3[12]};
    for (int k = 0; k <= 2; ++k) {
        Control& fan = f.shanImage[k];
        LoadGifIntoImage(client, fan, fans[k]);
        f.Pic1.bringToFront(fan);
        fan.Visible = true;
    }
}

void OnDeal(Client& client, const GameFrame& frame)
{
    GameState& game = client.game;
    CoreState& core = client.core;
    PlayerState& own = client.table.custom[0];

    core.table.hideSeatChangeDisplay();
    // Both releases read the hold flags, so they must come before the flags are cleared below;
    // otherwise a frame still on hold would be sent here.
    ReleaseHeld(client, core.HeldCigaretteFrame, core.HoldCigarette);
    ReleaseHeld(client, core.HeldRenderedFrame, core.HoldRendered);
    game.seams.pluginShowHeldResult();
    // A set of results left incomplete must never be completed by the next hand's frames.
    StartResultsAfresh(client);
    client.core.HandDealt = true;
    client.core.SeatChangeArmed = false;
    core.HoldRendered = false;
    core.HoldCigarette = false;
    // A deal for another seat ends here and leaves the own hand and the table's cards as they are.
    if (frame[kRecipientByte] != own.ServerSeat) return;

    // A bad frame throws out of OnDeal at this point, before the old hand is touched; the steps
    // above have already taken effect. jiema catches the exception and drops the frame.
    CheckOwnDeal(frame);
    MainFormModel& f = Form(client);
    // Nothing of the last hand lives on in this one, whether or not a settlement closed it: its
    // moves end unsent (a click's card still moving lays nothing), its turn ends, and its cards
    // leave the hand and the columns.
    EndMovesOfHand(client);
    for (int i = 0; i < f.cardImage0.size(); ++i) f.cardImage0[i].Visible = false;
    ClearColumns(client);
    game.RightClickPlay = false;
    game.FirstPlayPending = false;
    game.ActionInProgress = false;
    for (int i = 0; i <= 2; ++i) f.lbfont[i].Visible = false;
    if (client.items.loaded()) game.seams.pluginResetItemDisplay();
    f.Label2.Visible = true;
    f.Label3.Visible = true;
    f.Label4.Visible = true;
    PostToLobby(client, LOBBY_MSG_DEALT);
    // A window that is not in its normal state is brought back for the new hand, except under
    // AwayQuickPlay.
    if (f.State != WindowState::Normal && !client.core.AwayQuickPlay) {
        f.State = WindowState::Normal;
        core.table.restore();
        MinimizeLobby(client);
    }
    client.core.CurrentGameId = static_cast<std::int32_t>(frame::readLittleEndian32(frame, frame::GameId));
    game.RoomInfoExpected = true;
    StopKeepAlive(client);
    game.seams.closeExitDialog();
    // A continue countdown left running would send MsgReady in the middle of the new hand, and
    // could reset its table.
    core.jobs.continueTimer.stop();
    core.jobs.continueTimer.ticks = 0;
    core.jobs.turnTimer.stop();
    client.table.AnNiuDisabled[2] = true;
    for (int i = 0; i <= 3; ++i) {
        f.OK[i].Visible = false;
        // Must come before DealHand, which would otherwise add the new cards behind the old ones.
        client.table.custom[static_cast<std::size_t>(i)].CardCount = 0;
    }
    game.SettleNoteAlone = frame[kNoteAloneByte] == 1 ? 1 : 0;
    game.SettleNote = ReadFrameText(frame, 73, 255);

    DealHand(client, frame);

    // The own count is the cards stored: a slot past them holds no card to show or play.
    const int starter = RelSeat(client, frame[kStarterByte]);
    for (int i = 0; i <= 3; ++i) {
        PlayerState& seat = client.table.custom[static_cast<std::size_t>(i)];
        // Only the other seats get an assumed count, 14 for the starter and 13 for the rest. The
        // own seat keeps what DealHand stored, even if the frame held fewer cards.
        if (i != 0) seat.CardCount = i == starter ? 14 : 13;
        seat.Index = seat.CardCount;
        game.CardBalance[static_cast<std::size_t>(i)] = 0;
    }
    for (int seat = 1; seat <= 3; ++seat) ShowCount(client, seat);
    // Set only now that the cards and counts are in place, so whoever asks the table's inHand
    // finds a complete hand.
    client.core.InHand = true;
    game.LastTrickAllowed = true;
    game.RightClickPlay = false;
    f.imgJishu.Visible = true;
    // Without the wealth multiple the text is a plain 1, whatever the label still shows.
    game.WealthMultipleText = game.isWealthMutiple != 0 ? f.lbwealth.Caption : QStringLiteral("1");
    game.HandResortPending = false;
    game.seams.reloadDetails(game.UserInfo[0].Nickname, game.UserInfo[1].Nickname, game.UserInfo[2].Nickname,
                             game.UserInfo[3].Nickname);
    game.FinishedCount = 0;
}

}  // namespace pexadu
