/*
 * Carries out the server's verdict on a login or a reconnect, read from the frame's Result byte. A
 * login reply first resets state left from before, whatever the result, and then either opens the
 * session or goes through Refuse, which ends the program. A reconnect reply makes no such reset:
 * success sets the session flags and shows a waiting message, and any other result shows a message
 * box and ends the program.
 */
#include "game/LoginReplies.h"

#include "client/Client.h"
#include "core/Lobby.h"
#include "core/Rings.h"
#include "game/Settlement.h"

namespace pexadu {
namespace {

constexpr std::size_t TimeoutLimitByte = 9;
constexpr std::size_t CountdownPresetByte = 11;
constexpr std::size_t AdUrlEnd = 116;  // the address ends at the first 0 byte or after byte 115
constexpr std::int16_t AwayCountdownPreset = 2;

// Each byte becomes the character of the same value, with no UTF-8 decoding. A zero byte right at
// Body gives an empty address, which OnLoginReply takes as no advertisement.
QString ReadAdUrl(const GameFrame& frame)
{
    QString url;
    for (std::size_t i = frame::Body; i < AdUrlEnd && frame[i] != 0; ++i) url += QChar(frame[i]);
    return url;
}

// The reason is shown and the lobby restored before the program is told to end; a refused
// reconnect keeps the same order.
void Refuse(Client& client, const QString& text)
{
    PostToLobby(client, LOBBY_MSG_CONNECTING);
    client.core.table.clearSysmsg(0);
    client.core.table.addSysmsg(0, text);
    RestoreLobby(client);
    client.sys.programEnd.endProgram(EndReason::LoginRefused, "the server refused the login");
}

}  // namespace

void OnLoginReply(Client& client, const GameFrame& frame)
{
    auto& core = client.core;
    auto& game = client.game;
    StartKeepAlive(client);
    core.HoldCigarette = false;
    core.HoldRendered = false;
    core.HeldCigaretteFrame.fill(0);
    core.HeldRenderedFrame.fill(0);
    // A set of results left incomplete must never be completed by the next hand's frames.
    StartResultsAfresh(client);
    client.core.HandDealt = false;
    game.RoomInfoExpected = true;
    client.core.AwayQuickPlay = false;
    client.core.LoginPending = false;

    switch (frame[frame::Result]) {
    case 1:
        client.core.LoggedIn = true;
        PostToLobby(client, LOBBY_MSG_CONNECTED);
        game.TimeoutLimit = frame[TimeoutLimitByte];
        core.table.clearSysmsg(0);
        core.table.clearSysmsg(1);
        core.table.addSysmsg(0, QStringLiteral("连接服务器成功！"));
        core.table.addSysmsg(1, QStringLiteral("欢迎进入") + QString::fromUtf8(OperatorSite));
        client.core.ReconnectAllowed = true;
        // In away mode the preset is 2 whatever the frame says. judgechupai later copies it into
        // CountdownSeconds when a card is laid.
        client.core.CountdownPreset = client.core.AwayMode ? AwayCountdownPreset : std::int16_t{frame[CountdownPresetByte]};
        game.AdUrl = ReadAdUrl(frame);
        if (!game.AdUrl.isEmpty()) {
            game.GameAdUrl = game.AdUrl + QStringLiteral(".gamead");
            core.table.showAdvertisement(game.AdUrl);
        }
        return;
    case 2:
        Refuse(client, QStringLiteral("启动游戏失败，请重新在大厅就座后进入游戏！"));
        return;
    default:
        Refuse(client, QStringLiteral("验证错误，请重新在大厅就座后进入游戏！"));
        return;
    }
}

void OnReconnectReply(Client& client, const GameFrame& frame)
{
    if (frame[frame::Result] == 1) {
        client.core.LoggedIn = true;
        client.core.Reconnected = true;
        client.core.table.clearSysmsg(0);
        client.core.table.clearSysmsg(1);
        client.core.table.addSysmsg(0, QStringLiteral("正在重连服务器，请等待...！"));
        if (client.items.Prop_GameDllState >= 1 && client.items.rec_state) client.items.rec_state(3, true);
        return;
    }
    if (client.items.loaded() && client.items.ExitGameDll) client.items.ExitGameDll(0);
    client.sys.dialogs.messageBox(QStringLiteral("重连服务器失败，退出后请重新入座！").toStdString());
    RestoreLobby(client);
    client.sys.programEnd.endProgram(EndReason::ReconnectRefused, "the server refused the reconnect");
}

}  // namespace pexadu
