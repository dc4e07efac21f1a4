/*
 * Hands the turn to the seat in the frame's NextSeat: the clock is placed, turnTimer started and
 * the seconds shown. For the own seat StartOwnTurn first chooses between the give button, the play
 * button and, when nothing is playable, an ask sent at once. After an ask no countdown starts,
 * since the player has nothing left to decide.
 */
#include <algorithm>

#include "client/Client.h"
#include "core/Rings.h"
#include "game/Play.h"
#include "game/Playable.h"
#include "game/Seats.h"
#include "game/TablePieces.h"
#include "game/Turn.h"
#include "table/Form.h"
#include "table/Hand.h"
#include "table/Pictures.h"

namespace pexadu {
namespace {

constexpr std::int16_t kAskPicture = 232;
constexpr int kPlayButton = 0;
constexpr int kGiveButton = 2;
constexpr int kPlayButtonGif = 0;  // entries of OperationGifIds
constexpr int kGiveButtonGif = 6;
constexpr std::int16_t kShortestTurn = 10;

void OfferButton(Client& client, int button, int gifEntry)
{
    GameState& game = client.game;
    MainFormModel& f = Form(client);
    PlaceTurnClock(client, 0);
    game.MyTurnCountdown = true;
    game.RightClickPlay = true;
    client.core.MyTurn = true;
    // judgechupai returns at once while this is set. A turn opened while an earlier card is still
    // moving would otherwise ignore the player.
    game.ActionInProgress = false;
    Control& b = f.Operation[button];
    LoadGifIntoImage(client, b, client.table.gif.OperationGifIds[static_cast<std::size_t>(gifEntry)]);
    b.Visible = true;
    b.Enabled = true;
}

// False when the player asked for a card: the clock stays where it was.
bool StartOwnTurn(Client& client, const GameFrame& frame)
{
    GameState& game = client.game;
    PlayerState& own = client.table.custom[0];
    MainFormModel& f = Form(client);
    if (game.HandResortPending) {
        game.HandResortPending = false;
        SortAndShowHand(client, 0, own.CardCount);
    }
    // No search is needed here, as judgechupai accepts any single raised card in give mode.
    if (game.GiveMode) {
        OfferButton(client, kGiveButton, kGiveButtonGif);
        return true;
    }
    const int held = std::clamp<int>(own.CardCount, 0, kCardSlots);
    // A card above the baseline counts as selected. One left raised would make two with the
    // player's choice, and the play would be rejected.
    for (int j = 0; j < held; ++j)
        if (Control* card = f.cardImage0.get(own.Cards[static_cast<std::size_t>(j)].ImageIndex))
            card->Top = client.table.HandBaseline;
    FindPlayableCards(client, frame);
    if (game.NothingPlayable) {
        GameFrame ask = BuildAction(client, ActionAsk, 0);
        SendFrame(client, ask);
        LoadGifIntoImage(client, f.Speak[0], kAskPicture);
        f.Speak[0].Visible = true;
        f.Pic1.bringToFront(f.Speak[0]);
        return false;
    }
    OfferButton(client, kPlayButton, kPlayButtonGif);
    return true;
}

}  // namespace

void NextActorStep(Client& client, const GameFrame& frame)
{
    GameState& game = client.game;
    const int n = RelSeat(client, frame[turn::NextSeat]);
    if (n == 0) {
        if (!StartOwnTurn(client, frame)) return;
    } else {
        PlaceTurnClock(client, n);
    }
    client.core.jobs.turnTimer.start();
    const std::int16_t seconds = frame[turn::Seconds];
    // Outside quick play, 2 seconds or fewer become 10, while 3 or more are taken as sent: 2 gives
    // 10, 15 gives 15.
    game.CountdownSeconds = client.core.AwayQuickPlay ? 1 : seconds <= 2 ? kShortestTurn : seconds;
    MainFormModel& f = Form(client);
    ShowSeconds(client, game.CountdownSeconds, kGreen);
    f.Number.Visible = true;
    f.Time_Img.Visible = true;
    // The digits are raised last so that they lie over the clock picture.
    f.Pic1.bringToFront(f.Time_Img);
    f.Pic1.bringToFront(f.Number);
}

}  // namespace pexadu
