/*
 * Binds the hooks through which the table, the main loop and the own deal reach the game flow, all
 * for one client. Flag hooks read or write the client's game and core state directly, while the
 * others forward to functions of the play, lobby, exit dialog and boards. The lambdas look at the
 * state when they are called, not when they are bound. They hold references, so the client must
 * outlive its hooks and stay at the same address.
 */
#include "game/ConnectGameFlow.h"

#include "client/Client.h"
#include "core/ExitDialogs.h"
#include "core/Leave.h"
#include "core/Lobby.h"
#include "core/Rings.h"
#include "game/Countdowns.h"
#include "game/Dispatcher.h"
#include "game/Play.h"
#include "game/Playable.h"
#include "game/Turn.h"
#include "social/HeroBoard.h"
#include "social/ScoreBoard.h"

namespace pexadu {

void ConnectGameFlow(Client& client)
{
    // These locals are themselves references, so a lambda that captures one by reference is bound
    // to the client's member and stays valid after this function returns. A local copy in their
    // place would dangle.
    GameState& game = client.game;
    CoreState& session = client.core;
    TableSeams& t = client.table.seams;
    t.judgechupai = [&client](std::int16_t n) { judgechupai(client, n); };
    t.loggedIn = [&session] { return session.LoggedIn; };
    t.myTurn = [&session] { return session.MyTurn; };
    t.rightClickPlay = [&game] { return game.RightClickPlay; };
    t.giveMode = [&game] { return game.GiveMode; };
    t.inHand = [&session] { return session.InHand; };
    // Undoes the count that TurnCountdownTick raises towards TimeoutLimit.
    t.clearTimeoutCount = [&session] { session.TimeoutCount = 0; };
    t.resetLayoutEnds = [&game] { ResetLayoutEnds(game); };
    t.setNothingPlayable = [&game] { game.NothingPlayable = true; };
    t.isWealthMutiple = [&game] { return game.isWealthMutiple; };
    t.resetVoiceDrawCount = [&game] { game.VoiceDrawCount = 0; };
    t.clearInHand = [&session] { session.InHand = false; };
    // The function buttons' calls on the core and the boards.
    t.sendFrame = [&client](GameFrame& f) { return SendFrame(client, f); };
    t.resetToIdle = [&client] { ResetToIdle(client); };
    t.closeOtherExit = [&client] { UnloadOtherExit(client); };
    t.toggleExitDialog = [&client] { ToggleExitDialog(client); };
    t.toggleScore = [&client](std::int16_t hand) { ToggleScore(client, hand); };
    t.toggleHero = [&client] { ToggleHero(client); };
    t.minimizeLobby = [&client] { MinimizeLobby(client); };
    t.closeExitDialog = [&client] { UnloadExitDialog(client); };
    t.hideExitDialog = [&client] { HideExitDialog(client); };
    // The own deal closes an exit dialog that is shown.
    client.game.seams.closeExitDialog = [&client] {
        // A dialog that is loaded but hidden is left loaded; both flags must hold before it is
        // unloaded.
        const auto& exit = client.core.dialogs.frmExit;
        if (exit.loaded && exit.visible) UnloadExitDialog(client);
    };

    TableLink& core = client.core.table;
    core.jiema = [&client](GameFrame& f) { jiema(client, f); };
    core.endsOwnTurn = [&client](const GameFrame& f) { return EndsOwnTurn(client, f); };
    core.turnCountdownTick = [&client] { TurnCountdownTick(client); };
    core.continueCountdownTick = [&client] { ContinueCountdownTick(client); };
}

}  // namespace pexadu
