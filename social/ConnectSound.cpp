/*
 * Joins the sound player and the sound settings window to the table, the game's countdown and the
 * core's start-up and shutdown. The table's effects and the warning take the same path: the file
 * is played, then the volume is set to full. CloseAllWindows is the shutdown's sweep over the side
 * windows and is reached through the core's seam.
 */
#include "social/ConnectSound.h"

#include "client/Client.h"
#include "social/ChuPai.h"
#include "social/HeroBoard.h"
#include "social/Huifu.h"
#include "social/InfoBoards.h"
#include "social/ScoreBoard.h"
#include "social/SoundPlayer.h"
#include "social/SpeechBubble.h"
#include "social/Talk.h"
#include "social/VosSet.h"

namespace pexadu {

void CloseAllWindows(Client& client)
{
    if (ChuPaiVisible(client)) HideChuPai(client);
    client.core.table.unloadExitDialog();
    client.table.seams.closeOtherExit();
    client.core.table.unloadReconnectDriver();
    // HideHero would make the board if there were none, so the test keeps the shutdown from
    // building one only to hide it. HideHuifu and CloseInformation make that test themselves.
    if (client.social.Hero) HideHero(client);
    UnloadVosSet(client);
    HideHuifu(client);
    CloseInformation(client);
    if (client.social.Score) HideScore(client);
    if (TalkVisible(client)) HideTalk(client);
    CloseSpeechBubbles(client);
}

void ConnectSound(Client& client)
{
    Client* c = &client;
    TableSeams& table = client.table.seams;
    table.playSound = [c](const QString& path) {
        c->social.sound.SoundPath = path;
        PlaySoundFile(*c, path, 0);
        SetSoundVolume(*c, kFullVolume);
    };
    table.systemSoundOn = [c] { return c->core.SystemSoundOn; };
    table.vosSetVisible = [c] { return VosSetVisible(*c); };
    table.vosSetWidth = [] { return kVosSetWidth; };
    table.vosSetHeight = [] { return kVosSetHeight; };
    table.showVosSetAt = [c](float left, float top) { ShowVosSetAt(*c, left, top); };
    table.hideVosSet = [c] { HideVosSet(*c); };
    // Away mode's closing unloads the window: its next use loads it with the present switches.
    table.closeVosSet = [c] { UnloadVosSet(*c); };

    // The file name is looked up at each call, so a change to SoundFiles takes effect at the next
    // warning. Unlike playSound, this handler does not itself record a SoundPath.
    client.game.seams.playWarningSound = [c] {
        PlaySoundFile(*c, c->social.sound.SoundFiles[kWarningFile], 0);
        SetSoundVolume(*c, kFullVolume);
    };

    TableLink& core = client.core.table;
    core.startSound = [c] { StartSound(*c); };
    core.stopSound = [c] { StopSoundAtShutdown(*c); };
    core.closeAllWindows = [c] { CloseAllWindows(*c); };
}

}  // namespace pexadu
