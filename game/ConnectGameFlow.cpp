#include "game/ConnectGameFlow.h"

#include "core/Client.h"
#include "game/Countdowns.h"
#include "game/Play.h"
#include "game/Playable.h"

namespace pexadu {

void ConnectGameFlow(Client& client)
{
    GameState& game = client.game;
    TableSeams& t = client.table.seams;
    t.judgechupai = [&client](std::int16_t n) { judgechupai(client, n); };
    t.loggedIn = [&game] { return game.LoggedIn; };
    t.myTurn = [&game] { return game.MyTurn; };
    t.rightClickPlay = [&game] { return game.RightClickPlay; };
    t.giveMode = [&game] { return game.GiveMode; };
    t.inHand = [&game] { return game.InHand; };
    t.clearTimeoutCount = [&game] { game.TimeoutCount = 0; };
    t.resetLayoutEnds = [&game] { ResetLayoutEnds(game); };
    t.setNothingPlayable = [&game] { game.NothingPlayable = true; };
    t.isWealthMutiple = [&game] { return game.isWealthMutiple; };
    t.resetVoiceDrawCount = [&game] { game.VoiceDrawCount = 0; };
    t.clearInHand = [&game] { game.InHand = false; };

    TableLink& core = client.core.table;
    core.turnCountdownTick = [&client] { TurnCountdownTick(client); };
    core.continueCountdownTick = [&client] { ContinueCountdownTick(client); };
    core.ownServerSeat = [&client] { return client.table.custom[0].ServerSeat; };
}

}  // namespace pexadu
