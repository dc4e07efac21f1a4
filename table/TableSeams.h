// What the table window calls of the subsystems around it, and the state of theirs that it reads
// or resets. The core, the game flow, the social windows and the item bridge fill these in at the
// composition root; a seam left empty does nothing (a query answers false or 0), so the table runs
// and is tested on its own.
#pragma once

#include <QString>
#include <cstdint>

#include "core/GameFrame.h"
#include "core/Seam.h"

namespace pexadu {

struct TableSeams {
    // Core: hands the desktop back to the lobby window (ends the program when it is gone).
    Seam<void()> restoreLobby;

    // Game flow: judges and plays or gives the raised card; every caller passes 0.
    Seam<void(std::int16_t)> judgechupai;

    // Give confirmation frmGive: closed when open, created anew, shown and in front.
    Seam<void()> openGiveConfirmation;

    // Side windows of the social subsystem.
    Seam<void()> closeSpeechBubbles;  // every bubble window tagged "0speak" .. "3speak"
    Seam<void()> hideTalk;
    Seam<void()> hideHuifu;
    Seam<void()> hideMingXi;
    Seam<void()> hideScore;
    Seam<void()> hideHero;
    Seam<bool()> chuPaiVisible;
    Seam<void()> hideChuPai;
    // PlaySoundFile(path, 0) then SetSoundVolume(3000); the path is also kept as SoundPath.
    Seam<void(const QString&)> playSound;

    // Game-flow state read by the card input.
    Seam<bool()> loggedIn;
    Seam<bool()> myTurn;
    Seam<bool()> rightClickPlay;
    Seam<bool()> giveMode;
    Seam<bool()> inHand;
    Seam<bool()> systemSoundOn;
    Seam<void()> clearTimeoutCount;  // TimeoutCount := 0

    // Per-hand state of others that the resets put back.
    Seam<void()> resetReconnectCounters;  // ReconnectAttempts and ReconnectCountdown := 0
    Seam<void()> resetLayoutEnds;         // LayoutEnds(0..7) := 7, PlayableCards(0..7) := 0
    Seam<void()> setNothingPlayable;      // NothingPlayable := true
    Seam<std::int32_t()> isWealthMutiple;
    Seam<void()> clearEndShow;            // PluginExitDeferred := false, EndShowState := 0
    Seam<void()> resetVoiceDrawCount;     // VoiceDrawCount := 0
    Seam<void()> clearInHand;             // InHand := false

    // What the function buttons call of the others.
    Seam<bool(GameFrame&)> sendFrame;  // queued on SendRing; a chat frame carries PendingChat
    Seam<void()> resetToIdle;
    Seam<void()> closeOtherExit;       // frmOtherExit unloaded
    Seam<void()> toggleExitDialog;     // frmExit centred with its escape warning, or hidden
    Seam<void()> closeExitDialog;      // frmExit unloaded
    Seam<void()> hideExitDialog;       // frmExit hidden when shown
    Seam<void(std::int16_t hand)> toggleScore;  // centred and filled with that hand, or hidden
    Seam<void()> toggleHero;
    Seam<void(std::int16_t)> pluginSetBankState;  // only while the plug-in is loaded
    // The chat history Talk: shown on the topmost band at a screen position, or hidden.
    Seam<bool()> talkVisible;
    Seam<void(float left, float top)> showTalkAt;
    // The sound settings VosSet: its size, shown at a screen position, hidden.
    Seam<bool()> vosSetVisible;
    Seam<float()> vosSetWidth;
    Seam<float()> vosSetHeight;
    Seam<void(float left, float top)> showVosSetAt;
    Seam<void()> hideVosSet;
    // The window's own key handler (key code by reference, shift), as the hide button runs it.
    Seam<void(std::int16_t& key, std::int16_t shift)> mainFormKeyDown;
    Seam<void()> minimizeLobby;
    // The chat box's whisper: the target's seat bit (0 for none) and the prefix in the box.
    Seam<std::int16_t()> whisperSeat;
    Seam<QString()> whisperPrefix;
    Seam<void()> clearWhisperPrefix;
    // The send button's chat line, composed and queued by the chat.
    Seam<void()> sendChatLine;
    // Hands a web address to the system's browser.
    Seam<void(const QString& address)> openWebPage;

    // Away mode and the keys. Closed windows are destroyed and made anew on their next use.
    Seam<void(std::int16_t& key)> pluginSetKeyDown;  // only while the plug-in is loaded
    Seam<void()> closeVosSet;
    Seam<void()> closeChuPai;
    // The information card Information over a portrait.
    Seam<void()> closeInformation;
    Seam<void()> hideInformation;
    Seam<bool()> informationVisible;
    // The own item video, ended by a move over the table while the plug-in object exists.
    Seam<bool()> pluginObjectExists;
    Seam<bool(std::int16_t seat, bool show)> pluginShowVarloVideo;

    // Every seam of the record by name, for the check of the composed client.
    template <typename Visit>
    void forEachSeam(Visit&& visit)
    {
        visit("restoreLobby", restoreLobby);
        visit("judgechupai", judgechupai);
        visit("openGiveConfirmation", openGiveConfirmation);
        visit("closeSpeechBubbles", closeSpeechBubbles);
        visit("hideTalk", hideTalk);
        visit("hideHuifu", hideHuifu);
        visit("hideMingXi", hideMingXi);
        visit("hideScore", hideScore);
        visit("hideHero", hideHero);
        visit("chuPaiVisible", chuPaiVisible);
        visit("hideChuPai", hideChuPai);
        visit("playSound", playSound);
        visit("loggedIn", loggedIn);
        visit("myTurn", myTurn);
        visit("rightClickPlay", rightClickPlay);
        visit("giveMode", giveMode);
        visit("inHand", inHand);
        visit("systemSoundOn", systemSoundOn);
        visit("clearTimeoutCount", clearTimeoutCount);
        visit("resetReconnectCounters", resetReconnectCounters);
        visit("resetLayoutEnds", resetLayoutEnds);
        visit("setNothingPlayable", setNothingPlayable);
        visit("isWealthMutiple", isWealthMutiple);
        visit("clearEndShow", clearEndShow);
        visit("resetVoiceDrawCount", resetVoiceDrawCount);
        visit("clearInHand", clearInHand);
        visit("sendFrame", sendFrame);
        visit("resetToIdle", resetToIdle);
        visit("closeOtherExit", closeOtherExit);
        visit("toggleExitDialog", toggleExitDialog);
        visit("closeExitDialog", closeExitDialog);
        visit("hideExitDialog", hideExitDialog);
        visit("toggleScore", toggleScore);
        visit("toggleHero", toggleHero);
        visit("pluginSetBankState", pluginSetBankState);
        visit("talkVisible", talkVisible);
        visit("showTalkAt", showTalkAt);
        visit("vosSetVisible", vosSetVisible);
        visit("vosSetWidth", vosSetWidth);
        visit("vosSetHeight", vosSetHeight);
        visit("showVosSetAt", showVosSetAt);
        visit("hideVosSet", hideVosSet);
        visit("mainFormKeyDown", mainFormKeyDown);
        visit("minimizeLobby", minimizeLobby);
        visit("whisperSeat", whisperSeat);
        visit("whisperPrefix", whisperPrefix);
        visit("clearWhisperPrefix", clearWhisperPrefix);
        visit("sendChatLine", sendChatLine);
        visit("openWebPage", openWebPage);
        visit("pluginSetKeyDown", pluginSetKeyDown);
        visit("closeVosSet", closeVosSet);
        visit("closeChuPai", closeChuPai);
        visit("closeInformation", closeInformation);
        visit("hideInformation", hideInformation);
        visit("informationVisible", informationVisible);
        visit("pluginObjectExists", pluginObjectExists);
        visit("pluginShowVarloVideo", pluginShowVarloVideo);
    }
};

}  // namespace pexadu
