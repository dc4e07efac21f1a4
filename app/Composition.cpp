#include "app/Composition.h"

#include "app/SeamRecords.h"
#include "client/Client.h"
#include "core/ConnectLinkRecovery.h"
#include "core/MainLoop.h"
#include "game/ConnectGameFlow.h"
#include "game/ConnectSettlement.h"
#include "game/RoomNotices.h"
#include "items/ItemBridge.h"
#include "social/Chat.h"
#include "social/ConnectChat.h"
#include "social/ConnectSideWindows.h"
#include "social/ConnectSound.h"
#include "social/InfoBoards.h"
#include "table/Browsers.h"
#include "table/ConnectTable.h"
#include "table/FunctionButtons.h"
#include "table/Hover.h"
#include "table/Input.h"
#include "table/Keys.h"
#include "table/Pictures.h"
#include "table/WindowFrame.h"

namespace pexadu {
namespace {

// The plug-in's requests reach the table's own handlers, and the table's keys reach the plug-in.
void ConnectPluginToTable(Client& client)
{
    Client* c = &client;
    ItemSeams& seams = client.items.seams;
    seams.pic1KeyDown = [c](std::int16_t keyCode, std::int16_t shift) {
        std::int16_t key = keyCode;
        Pic1KeyDown(*c, key, shift);
    };
    seams.keyPreviewOn = [c] { c->table.KeyPreview = true; };
    seams.seatClick = [c](std::int16_t seat) { TouClick(*c, seat); };
    seams.seatHover = [c](std::int16_t seat) { TouMouseMove(*c, seat); };
    client.table.seams.pluginSetKeyDown = [c](std::int16_t& key) {
        if (c->items.SetKeyDown) c->items.SetKeyDown(key);
    };
}

}  // namespace

void ComposeClient(Client& client)
{
    // Named first, so that an answer given twice below says which seam it was.
    ForEachSeamRecord(client, [](const char* path, auto& record) { NameSeams(path, record); });
    // The table: the core's calls on the window, then the window's own handlers.
    ConnectTable(client);
    InstallTableInput(client);
    InstallHover(client);
    InstallWindowFrame(client);
    InstallFunctionButtons(client);
    ConnectKeys(client);
    ConnectBrowsers(client);
    // The hand and its settlement.
    ConnectGameFlow(client);
    ConnectRoomNotices(client);
    ConnectSettlement(client);
    // The side windows, the chat, the sound and the boards.
    ConnectSideWindows(client);
    ConnectChat(client);
    ConnectSound(client);
    ConnectInfoBoards(client);
    // The link's recovery, the item plug-in, and the main loop that drives it all.
    ConnectLinkRecovery(client);
    ConnectItemBridge(client);
    ConnectPluginToTable(client);
    InstallMainLoop(client);
    // The program ends through ProgramEnd, mostly at once and without destructors: the picture
    // folder and the table window's endpoint on the lobby link go there (an orderly close has
    // taken the endpoint away before; other ends have not).
    client.sys.programEnd.setEndHook(
        [](void* c) noexcept {
            auto& composed = *static_cast<Client*>(c);
            RemoveTempGifFolder(composed);
            composed.sys.lobby.dropWindowAtEnd();
        },
        &client);
}

}  // namespace pexadu
