/*
 * Runs one tick of the turn countdown or of the continue countdown. While seconds remain, a tick
 * lowers and shows them; a tick that finds zero does the closing work and stops its own timer.
 * Both countdowns share CountdownSeconds and the same clock and number controls, so they cannot
 * run independently of each other. An automatic play goes through the table's card positions and
 * judgechupai.
 */
#include "game/Countdowns.h"

#include <algorithm>

#include "client/Client.h"
#include "core/Lobby.h"
#include "core/Protocol.h"
#include "core/Rings.h"
#include "game/Play.h"
#include "game/TablePieces.h"
#include "table/Form.h"
#include "table/Hand.h"
#include "table/Pictures.h"
#include "table/Resets.h"

namespace pexadu {
namespace {

constexpr std::int16_t kWarnBelow = 6;
constexpr int kContinuePictureEntry = 6;  // AnNiuGifIds

// Lowers first, then judges the new value: a countdown from 7 shows 6 in green, then 5 in red with
// the first warning. The 0 is shown too, so a countdown from 2 shows 1 and 0, and the third tick
// does the closing work.
void CountDownOne(Client& client, bool warn)
{
    GameState& game = client.game;
    --game.CountdownSeconds;
    const bool low = game.CountdownSeconds < kWarnBelow;
    if (low && warn && client.core.FunctionSoundOn) game.seams.playWarningSound();
    ShowSeconds(client, game.CountdownSeconds, low ? kRed : kGreen);
}

// The card the time-out plays: the lowest card on a give turn, else the first framed card. A
// play turn with nothing framed has asked already and plays nothing.
Control* AutomaticCard(Client& client)
{
    GameState& game = client.game;
    MainFormModel& f = Form(client);
    const PlayerState& own = client.table.custom[0];
    if (game.GiveMode) {
        game.seams.closeGiveConfirmation();
        const std::int16_t slot = FindLowestCard(client);
        // A negative slot means no card was found. The image is looked up by the slot's
        // ImageIndex, as slot and image numbers need not agree.
        if (slot < 0) return nullptr;
        return f.cardImage0.get(own.Cards[static_cast<std::size_t>(slot)].ImageIndex);
    }
    // Entry 0 is zero when nothing is framed; the first framed image index stands in entry 1 and
    // is used only if it still belongs to the own hand.
    if (game.PlayableCards[0] == 0) return nullptr;
    const std::int16_t index = game.PlayableCards[1];
    return IsOwnHandCard(client, index) ? f.cardImage0.get(index) : nullptr;
}

// Lowers every raised card to the baseline, then raises the chosen one, so that no card the player
// had picked goes along with it. A smaller Top is higher: with a baseline of 500 and a card height
// of 100 the chosen card moves to 480. Without a choice the cards stay lowered and judgechupai is
// not called.
void PlayAutomatically(Client& client)
{
    MainFormModel& f = Form(client);
    const PlayerState& own = client.table.custom[0];
    const float baseline = client.table.HandBaseline;
    const int held = std::clamp<int>(own.CardCount, 0, kCardSlots);
    if (held <= 0) return;
    for (int j = 0; j < held; ++j)
        if (Control* card = f.cardImage0.get(own.Cards[static_cast<std::size_t>(j)].ImageIndex))
            if (card->Top < baseline) card->Top = baseline;
    Control* chosen = AutomaticCard(client);
    if (!chosen) return;
    chosen->Top = static_cast<float>(baseline - 0.2 * f.cardImage0[0].Height);
    judgechupai(client, 0);
}

}  // namespace

void EnterAwayMode(Client& client)
{
    client.game.seams.enterAwayMode();
}

void TurnCountdownTick(Client& client)
{
    GameState& game = client.game;
    MainFormModel& f = Form(client);
    if (game.CountdownSeconds > 0) {
        CountDownOne(client, true);
    } else {
        for (int i = 0; i <= 2; ++i) f.Operation[i].Visible = false;
        if (game.MyTurnCountdown) {
            if (!client.core.AwayNoTimeouts) ++client.core.TimeoutCount;
            // The count is raised before this test, so a limit of 3 acts on the third time-out. A
            // limit of zero or less switches this off.
            if (game.TimeoutLimit > 0 && client.core.TimeoutCount >= game.TimeoutLimit && !client.core.AwayMode) EnterAwayMode(client);
            // A frame waiting that ends the turn means the server has acted for the player: that
            // frame shows what it did, and a play from here would be refused.
            if (!TurnEndWaiting(client)) PlayAutomatically(client);
        }
        // Cleared after the automatic play, so that this function does not end the turn before
        // judgechupai has run.
        client.core.MyTurn = false;
        f.Time_Img.Visible = false;
        f.Number.Visible = false;
        game.CountdownSeconds = client.core.CountdownPreset;
        client.core.jobs.turnTimer.stop();
    }
    client.core.jobs.turnTimer.ticks = 0;
}

void ContinueCountdownTick(Client& client)
{
    GameState& game = client.game;
    MainFormModel& f = Form(client);
    if (game.CountdownSeconds > 0) {
        CountDownOne(client, false);
    } else {
        f.Number.Visible = false;
        f.Time_Img.Visible = false;
        // The table is reset only if that has not been done since the hand; MsgReady goes out in
        // either case.
        if (!client.core.TablePrepared) {
            LoadGifIntoImage(client, f.AnNiu[2], client.table.gif.AnNiuGifIds[kContinuePictureEntry]);
            client.table.AnNiuDisabled[2] = true;
            ResetTable(client);
            ResetHandState(client);
            client.core.TablePrepared = true;
        }
        GameFrame ready{};
        ready[frame::MsgNo] = MsgReady;
        ready[frame::SeatBit] = client.table.custom[0].ServerSeat;
        ready[frame::Result] = 1;
        SendFrame(client, ready);
        // A pending change that is not yet armed stays pending.
        if (game.SeatChangePending && client.core.SeatChangeArmed) {
            game.seams.showSeatChangeDisplay();
            game.SeatChangePending = false;
        }
        client.core.jobs.continueTimer.stop();
    }
    client.core.jobs.continueTimer.ticks = 0;
}

}  // namespace pexadu
