// What the hand asks of the subsystems around it that are built on their own: the boards and
// notices of the social windows, sounds, the item plug-in, and the frames that other handlers
// take. An empty seam does nothing, so the hand runs and is tested alone.
#pragma once

#include <QString>
#include <cstdint>

#include "core/GameFrame.h"
#include "core/Seam.h"

namespace pexadu {

struct GameSeams {
    // The illegal-play notice ChuPai with its text.
    Seam<void(const QString&)> showIllegalPlay;
    // The give confirmation frmGive, closed by the automatic give.
    Seam<void()> closeGiveConfirmation;
    // The countdown's warning sound (SoundFiles(6)), once at full volume.
    Seam<void()> playWarningSound;

    // The details board frmMingXi: made afresh at each deal with the four nicknames; a seat's
    // "cards left" and "balance" captions; shown and in front.
    Seam<void(const QString&, const QString&, const QString&, const QString&)> reloadDetails;
    Seam<void(int seat, const QString&)> setDetailsLeft;
    Seam<void(int seat, const QString&)> setDetailsBalance;
    Seam<void()> showDetails;

    // The score and history boards' seat headers: name and avatar picture by RelSeat.
    Seam<void(int seat, const QString& nickname, std::int16_t avatarGif)> setBoardSeat;
    // The seat-change display (ImgShuffle, LblShuffle, its timer and WebBrowser2) shown.
    Seam<void()> showSeatChangeDisplay;
    // The exit dialog frmExit, closed when it is open at a deal.
    Seam<void()> closeExitDialog;

    // Away mode as the F1 key on the table enters it, for the time-out limit.
    Seam<void()> enterAwayMode;

    // The item plug-in's per-seat and per-hand calls.
    Seam<void(int seat)> pluginClearUser;
    Seam<void(int seat)> pluginSetUserinfo;
    Seam<void()> pluginInitGameDll;
    Seam<void()> pluginResetItemDisplay;
    // A hand result still held for the plug-in is shown before a deal starts the results afresh.
    Seam<void()> pluginShowHeldResult;

    // Frames that other handlers take: the hand results (settlement), room notices, chat,
    // departures, forced exits, ready marks and gold changes.
    Seam<void(GameFrame&)> handResult;
    Seam<void(GameFrame&)> roomNotice;
    Seam<void(GameFrame&)> chatFrame;
    Seam<void(GameFrame&)> playerLeft;
    Seam<void(GameFrame&)> forcedExit;
    Seam<void(GameFrame&)> readyMark;
    Seam<void(GameFrame&)> goldChange;

    // Every seam of the record by name, for the check of the composed client.
    template <typename Visit>
    void forEachSeam(Visit&& visit)
    {
        visit("showIllegalPlay", showIllegalPlay);
        visit("closeGiveConfirmation", closeGiveConfirmation);
        visit("playWarningSound", playWarningSound);
        visit("reloadDetails", reloadDetails);
        visit("setDetailsLeft", setDetailsLeft);
        visit("setDetailsBalance", setDetailsBalance);
        visit("showDetails", showDetails);
        visit("setBoardSeat", setBoardSeat);
        visit("showSeatChangeDisplay", showSeatChangeDisplay);
        visit("closeExitDialog", closeExitDialog);
        visit("enterAwayMode", enterAwayMode);
        visit("pluginClearUser", pluginClearUser);
        visit("pluginSetUserinfo", pluginSetUserinfo);
        visit("pluginInitGameDll", pluginInitGameDll);
        visit("pluginResetItemDisplay", pluginResetItemDisplay);
        visit("pluginShowHeldResult", pluginShowHeldResult);
        visit("handResult", handResult);
        visit("roomNotice", roomNotice);
        visit("chatFrame", chatFrame);
        visit("playerLeft", playerLeft);
        visit("forcedExit", forcedExit);
        visit("readyMark", readyMark);
        visit("goldChange", goldChange);
    }
};

}  // namespace pexadu
