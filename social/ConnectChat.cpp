/*
 * Installs the callbacks through which incoming chat frames, the table, the core and the main
 * form's controls reach the chat functions. ConnectChat stores lambdas that hold a pointer to the
 * client, and the work happens when they are called. ConnectChatWindow is a separate step because
 * it needs the window's chat box.
 */
#include "social/ConnectChat.h"

#include "client/Client.h"
#include "social/Chat.h"
#include "social/ChatDisplay.h"
#include "social/ChatPanels.h"
#include "social/Huifu.h"
#include "social/SpeechBubble.h"
#include "table/Form.h"
#include "table/MainFormWindow.h"

namespace pexadu {

void ConnectChat(Client& client)
{
    Client* c = &client;
    client.game.seams.chatFrame = [c](GameFrame& frame) { RouteChatFrame(*c, frame); };

    TableSeams& table = client.table.seams;
    table.sendChatLine = [c] { SendChatButton(*c); };
    table.whisperSeat = [c] { return c->social.WhisperSeat; };
    table.whisperPrefix = [c] { return c->social.WhisperPrefix; };
    table.clearWhisperPrefix = [c] { c->social.WhisperPrefix.clear(); };
    table.closeSpeechBubbles = [c] { CloseSpeechBubbles(*c); };
    table.hideHuifu = [c] { HideHuifu(*c); };

    TableLink& core = client.core.table;
    // Extended, not assigned, because the details board adds its own hiding to this seam; an
    // assignment would drop whatever was added earlier.
    core.hideBubblesAndDetails.extend([c] { HideSpeechBubbles(*c); });
    core.reshowBubbles = [c] { ReshowSpeechBubbles(*c); };

    MainFormModel& f = Form(client);
    f.Tou.onClick = [c](std::int16_t r) { TouClick(*c, r); };
    f.imgword1.onClick = [c] { PhraseIconClick(*c, 1); };
    f.imgword2.onClick = [c] { PhraseIconClick(*c, 2); };
}

void ConnectChatWindow(Client& client, MainFormWindow& window)
{
    ConnectChatBox(client, *window.chat());
    RefreshChatPanels(client);
}

}  // namespace pexadu
