/*
 * Binds the hooks of the settlement, the departures, the hand record and the two boards to one
 * client. Frames handed on by the dispatcher, requests of the table and calls of the main loop all
 * end in functions that take that client. Each lambda holds a plain pointer to it, so the client
 * must outlive the hooks.
 */
#include "game/ConnectSettlement.h"

#include "client/Client.h"
#include "game/HandRecord.h"
#include "game/PlayerLeft.h"
#include "game/Settlement.h"
#include "social/HeroBoard.h"
#include "social/ScoreBoard.h"
#include "table/Pictures.h"

namespace pexadu {
namespace {

void SetBoardSeat(Client& client, int seat, const QString& nickname, std::int16_t avatarGif)
{
    // Any other seat is ignored before the cast, since -1 as std::size_t would index far past the
    // four entries. Both boards get the same name and picture, so their headers agree.
    if (seat < 0 || seat > 3) return;
    const auto s = static_cast<std::size_t>(seat);
    ScoreBoardModel& score = ScoreBoard(client);
    HeroBoardModel& hero = HeroBoard(client);
    score.ID[s] = nickname;
    hero.ID[s] = nickname;
    LoadGifIntoImage(client, score.Tou[s], avatarGif);
    LoadGifIntoImage(client, hero.Tou[s], avatarGif);
    ScoreChanged(client);
    HeroChanged(client);
}

}  // namespace

void ConnectSettlement(Client& client)
{
    Client* c = &client;
    GameSeams& game = client.game.seams;
    game.handResult = [c](GameFrame& f) { OnHandResult(*c, f); };
    game.playerLeft = [c](GameFrame& f) { OnPlayerLeft(*c, f); };
    game.readyMark = [c](GameFrame& f) { OnReadyMark(*c, f); };
    game.setBoardSeat = [c](int seat, const QString& nickname, std::int16_t gif) {
        SetBoardSeat(*c, seat, nickname, gif);
    };

    TableSeams& table = client.table.seams;
    table.hideScore = [c] { HideScore(*c); };
    table.hideHero = [c] { HideHero(*c); };
    // Both fields go back together, so no deferred plug-in exit outlasts the end show's state.
    table.clearEndShow = [c] {
        c->game.settle.PluginExitDeferred = false;
        c->game.settle.EndShowState = 0;
    };

    TableLink& core = client.core.table;
    core.holdPlayerLeft = [c](const GameFrame& f) { HoldPlayerLeft(*c, f); };
    core.settlementToIdle = [c] { SettlementToIdle(*c); };

    client.social.seams.loadHandRecord = [c](std::int16_t hand) { LoadHandRecord(*c, hand); };
}

}  // namespace pexadu
