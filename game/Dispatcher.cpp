#include "game/Dispatcher.h"

#include <QDebug>

#include "client/Client.h"
#include "core/Lobby.h"
#include "core/Protocol.h"
#include "game/Deal.h"
#include "game/LoginReplies.h"
#include "game/TableTrace.h"
#include "game/Turn.h"
#include "game/UserInfo.h"
#include "platform/ProgramEnd.h"

namespace pexadu {
namespace {

// The numbers the game handles itself; every other one belongs to the item plug-in.
bool IsGameMessage(std::uint8_t number)
{
    switch (number) {
    case MsgMyGold:
    case MsgPlayerGold:
    case MsgDeal:
    case MsgTurn:
    case MsgHandResult:
    case MsgRoomNotice:
    case MsgChat:
    case MsgUserInfo:
    case MsgPlayerLeft:
    case MsgForcedExit:
    case MsgReadyMark: return true;
    default: return false;
    }
}

void Dispatch(Client& client, GameFrame& frame)
{
    const std::uint8_t number = frame[frame::MsgNo];
    switch (number) {
    case MsgLoginReply: OnLoginReply(client, frame); return;
    case MsgReconnectReply: OnReconnectReply(client, frame); return;
    default: break;
    }
    if (IsGameMessage(number) && client.core.table.gameBranch) {
        // A stand-in for the game's branches: the core's tests watch what reaches them.
        client.core.table.gameBranch(frame);
        return;
    }
    GameSeams& later = client.game.seams;
    switch (number) {
    case MsgDeal: OnDeal(client, frame); return;
    case MsgTurn:
        OnTurn(client, frame);
        TraceShownTable(client);
        return;
    case MsgUserInfo: OnUserInfo(client, frame); return;
    case MsgHandResult: later.handResult(frame); return;
    case MsgRoomNotice: later.roomNotice(frame); return;
    case MsgChat: later.chatFrame(frame); return;
    case MsgPlayerLeft: later.playerLeft(frame); return;
    case MsgForcedExit: later.forcedExit(frame); return;
    case MsgReadyMark: later.readyMark(frame); return;
    case MsgMyGold:
    case MsgPlayerGold: later.goldChange(frame); return;
    case MsgItemScore:
        // The next held result waits for the plug-in's score information.
        if (client.items.loaded()) {
            client.items.ScoreInfoExpected = true;
            client.core.table.itemFrame(frame);
        }
        return;
    default:
        // Item records: the plug-in takes them while it runs; without one they are dropped.
        client.core.table.itemFrame(frame);
        return;
    }
}

}  // namespace

void jiema(Client& client, GameFrame& frame)
{
    if (frame[frame::MsgNo] != MsgReconnectReply) {
        client.core.SessionToken = {frame[frame::Token], frame[frame::Token + 1]};
    }
    try {
        Dispatch(client, frame);
    } catch (const ProgramEnded&) {
        throw;
    } catch (const std::exception& failure) {
        qWarning("frame %d dropped: %s", int(frame[frame::MsgNo]), failure.what());
        RestoreLobby(client);
    }
}

}  // namespace pexadu
