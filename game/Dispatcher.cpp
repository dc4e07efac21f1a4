#include "game/Dispatcher.h"

#include <QDebug>

#include "core/Client.h"
#include "core/Lobby.h"
#include "game/LoginReplies.h"
#include "platform/ProgramEnd.h"

namespace pexadu {
namespace {

// The numbers the game handles itself; every other one belongs to the item plug-in.
enum ServerMsg : std::uint8_t {
    MsgDeal = 1,
    MsgTurn = 2,
    MsgHandResult = 9,
    MsgRoomNotice = 16,
    MsgServerChat = 19,
    MsgUserInfo = 20,
    MsgPlayerLeft = 21,
    MsgForcedExit = 22,
    MsgReadyMark = 23,
    MsgItemScore = 46,
    MsgMyGold = 91,
    MsgPlayerGold = 92,
};

void Dispatch(Client& client, GameFrame& frame)
{
    switch (frame[frame::MsgNo]) {
    case MsgLoginReply: OnLoginReply(client, frame); return;
    case MsgReconnectReply: OnReconnectReply(client, frame); return;
    case MsgMyGold:
    case MsgPlayerGold:
    case MsgDeal:
    case MsgTurn:
    case MsgHandResult:
    case MsgRoomNotice:
    case MsgServerChat:
    case MsgUserInfo:
    case MsgPlayerLeft:
    case MsgForcedExit:
    case MsgReadyMark:
        client.core.table.gameBranch(frame);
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
