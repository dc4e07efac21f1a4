/*
 * Routes the table's and the game's requests about the chat history, the illegal-play notice and
 * the give confirmation to the functions that own those windows.
 */
#include "social/ConnectSideWindows.h"

#include "client/Client.h"
#include "social/ChuPai.h"
#include "social/GiveConfirm.h"
#include "social/Talk.h"
#include "table/Form.h"

namespace pexadu {

void ConnectSideWindows(Client& client)
{
    // The lambdas keep this pointer, so the client must stay at the same address for as long as a
    // seam can be called.
    Client* c = &client;
    TableSeams& table = client.table.seams;
    table.openGiveConfirmation = [c] { OpenGiveConfirmation(*c); };
    table.hideTalk = [c] { HideTalk(*c); };
    table.talkVisible = [c] { return TalkVisible(*c); };
    table.showTalkAt = [c](float left, float top) { ShowTalkAt(*c, left, top); };
    table.chuPaiVisible = [c] { return ChuPaiVisible(*c); };
    table.hideChuPai = [c] { HideChuPai(*c); };
    table.closeChuPai = [c] { CloseChuPai(*c); };

    GameSeams& game = client.game.seams;
    game.showIllegalPlay = [c](const QString& text) { ShowChuPai(*c, text); };
    game.closeGiveConfirmation = [c] { CloseGiveConfirmation(*c); };

    Form(client).Lbchat.onClick = [c] { ToggleTalk(*c); };

    // The history's list is the last thing the return to idle clears of the seats' side.
    TableLink& core = client.core.table;
    // Extending keeps the clearing steps already in the seam; they must be in place first, since a
    // later plain assignment would remove this one.
    core.clearSeatsForIdle.extend([c] { ClearTalkList(*c); });
}

}  // namespace pexadu
