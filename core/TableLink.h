// What the client core asks of the table window and of the subsystems above it. Each subsystem's
// Connect* answers its part, and the composition root (app/Composition.cpp) runs them all.
#pragma once

#include <QString>
#include <cstdint>
#include "core/Seam.h"

#include "core/GameFrame.h"

namespace pexadu {

struct TableLink {
    // Every call of a seam below counts in `calls`, except pluginJobs, which runs on every tick of
    // the main loop and whose answer counts itself when the jobs run: so the window can tell a
    // tick that reached no code above the core from one that did.
    explicit TableLink(std::uint64_t& calls)
    {
        forEachSeam([&calls](const char*, auto& seam) { seam.countCallsIn(&calls); });
        pluginJobs.countCallsIn(nullptr);
    }
    TableLink(const TableLink&) = delete;
    TableLink& operator=(const TableLink&) = delete;

    // The table window itself.
    Seam<void()> showMinimised;           // shown for the first time, in its minimised state
    Seam<void()> minimise;
    Seam<void()> restore;                 // back to its normal state, in front
    Seam<bool()> isMinimised;
    Seam<bool()> isNormal;
    Seam<void(const QString&)> setCaption;
    Seam<void()> focusChat;
    // The window's own close, as the window manager closes it: the orderly shutdown, from the loop.
    Seam<void()> closeWindow;
    // Fits the window and its table area (pixels): window rectangle, table rectangle, framed.
    Seam<void(int, int, int, int, int, int, int, int, bool)> placeWindow;
    Seam<void(float)> useReducedLayout;   // the small background, font 8, bars (scale given)
    Seam<void()> closeAllWindows;         // shutdown: every side window and bubble
    Seam<void()> stopSound;               // the music and the sound effect
    Seam<void()> startSound;              // start-up: sound paths, device and the looping music
    Seam<void()> unloadReconnectDriver;   // frmReconnect, at shutdown

    // The two one-line system-message lists.
    Seam<void(int)> clearSysmsg;
    Seam<void(int, const QString&)> addSysmsg;

    // Layout, once at start-up.
    Seam<void()> initResourceTables;
    Seam<void()> layOutSeatsAndButtons;
    Seam<void()> layOutCardsAndTable;
    Seam<void(const QString&, bool)> showPlaceName;  // caption, reduced scale
    Seam<void(const QString&)> setOwnAccount;        // custom(0).name

    // Pieces of the table that the core's procedures touch.
    Seam<void()> resetReadyButton;        // AnNiu(2) enabled again with its picture AnNiuGifIds(4)
    Seam<void()> showReadyButtonPicture;  // AnNiu(2) gets AnNiuGifIds(4), enabled state unchanged
    Seam<void()> disableReadyButton;      // AnNiuDisabled(2) set
    Seam<void()> enableReadyButton;       // AnNiuDisabled(2) cleared
    Seam<void(bool)> setChatButtonHover;  // the chat button's hover or normal picture
    Seam<void()> hideTurnClock;           // Time_Img and Number
    // Seats, records, boards, marks and the chat history cleared on the return to idle.
    Seam<void()> clearSeatsForIdle;
    // The settlement's part of the return to idle: results, held departures, totals and boards.
    Seam<void()> settlementToIdle;
    Seam<void()> clearChatAndWealthMarks;  // the chat box emptied, wealth marks hidden, multiples 0
    Seam<void()> clearOtherSeatsForDrop;  // seats 1 to 3 emptied on a gold-out drop
    Seam<void()> hideSeatChangeDisplay;
    Seam<void()> resetHandStateFull;
    Seam<void()> resetTable;
    Seam<void()> unloadExitDialog;
    Seam<void()> showOtherExitCentred;    // frmOtherExit on top, centred, with its text as set
    Seam<void()> loadReconnectDriver;     // frmReconnect, never shown
    Seam<void()> hideBubblesAndDetails;   // on minimise
    Seam<void()> reshowBubbles;           // on restore while a hand number is shown

    // The own seat bit as the server numbers seats (custom(0).ServerSeat).
    Seam<std::uint8_t()> ownServerSeat;
    // Whether a frame still waiting to be dispatched ends the player's turn, for which an action
    // is about to go out: the game flow's answer (false while nobody answers).
    Seam<bool(const GameFrame&)> endsOwnTurn;
    // The proxy negotiation's reply handler, while a negotiation runs.
    Seam<void()> handleProxyReply;
    // Opens the connection through the SOCKS5 proxy; pumps events until it is granted or refused.
    Seam<void()> connectToSock5Server;

    // The game flow's branches for the frames it handles, and the item plug-in's frames.
    Seam<void(GameFrame&)> gameBranch;
    Seam<void(GameFrame&)> itemFrame;
    // The dispatcher of the server's frames (jiema): the receive job hands it each frame.
    Seam<void(GameFrame&)> jiema;
    // The dialogs' button pictures, DialogGifIds(index) of the table's resource tables.
    Seam<std::int16_t(std::size_t index)> dialogPicture;
    // Keeps a departure that comes while a settlement is collected; without it the departure
    // waits at the head of RecvRing.
    Seam<void(const GameFrame&)> holdPlayerLeft;
    Seam<void(const QString&)> showAdvertisement;  // WebBrowser1 navigates and is shown

    // The item plug-in's calls. Each does nothing while no plug-in is loaded; the jobs run while
    // it is ready, and the release whenever an object was made.
    Seam<bool()> pluginLoaded;
    Seam<void(std::int16_t what, bool connected)> pluginRecState;
    Seam<void(std::int16_t reason)> pluginExitGameDll;
    Seam<void(bool)> pluginUpdataMyProp;  // told first when the player confirms the exit
    Seam<void()> pluginFixBuffPos;
    Seam<void()> pluginJobs;              // the relay, held-result and treasure-box jobs
    Seam<void()> pluginRelease;           // the plug-in object let go at shutdown

    // The game flow's countdown jobs of the main loop.
    Seam<void()> turnCountdownTick;
    Seam<void()> continueCountdownTick;

    // Every seam of the record by name, for the check of the composed client.
    template <typename Visit>
    void forEachSeam(Visit&& visit)
    {
        visit("showMinimised", showMinimised);
        visit("minimise", minimise);
        visit("restore", restore);
        visit("isMinimised", isMinimised);
        visit("isNormal", isNormal);
        visit("setCaption", setCaption);
        visit("focusChat", focusChat);
        visit("closeWindow", closeWindow);
        visit("placeWindow", placeWindow);
        visit("useReducedLayout", useReducedLayout);
        visit("closeAllWindows", closeAllWindows);
        visit("stopSound", stopSound);
        visit("startSound", startSound);
        visit("unloadReconnectDriver", unloadReconnectDriver);
        visit("clearSysmsg", clearSysmsg);
        visit("addSysmsg", addSysmsg);
        visit("initResourceTables", initResourceTables);
        visit("layOutSeatsAndButtons", layOutSeatsAndButtons);
        visit("layOutCardsAndTable", layOutCardsAndTable);
        visit("showPlaceName", showPlaceName);
        visit("setOwnAccount", setOwnAccount);
        visit("resetReadyButton", resetReadyButton);
        visit("showReadyButtonPicture", showReadyButtonPicture);
        visit("disableReadyButton", disableReadyButton);
        visit("enableReadyButton", enableReadyButton);
        visit("setChatButtonHover", setChatButtonHover);
        visit("hideTurnClock", hideTurnClock);
        visit("clearSeatsForIdle", clearSeatsForIdle);
        visit("settlementToIdle", settlementToIdle);
        visit("clearChatAndWealthMarks", clearChatAndWealthMarks);
        visit("clearOtherSeatsForDrop", clearOtherSeatsForDrop);
        visit("hideSeatChangeDisplay", hideSeatChangeDisplay);
        visit("resetHandStateFull", resetHandStateFull);
        visit("resetTable", resetTable);
        visit("unloadExitDialog", unloadExitDialog);
        visit("showOtherExitCentred", showOtherExitCentred);
        visit("loadReconnectDriver", loadReconnectDriver);
        visit("hideBubblesAndDetails", hideBubblesAndDetails);
        visit("reshowBubbles", reshowBubbles);
        visit("ownServerSeat", ownServerSeat);
        visit("endsOwnTurn", endsOwnTurn);
        visit("handleProxyReply", handleProxyReply);
        visit("connectToSock5Server", connectToSock5Server);
        visit("gameBranch", gameBranch);
        visit("itemFrame", itemFrame);
        visit("jiema", jiema);
        visit("dialogPicture", dialogPicture);
        visit("holdPlayerLeft", holdPlayerLeft);
        visit("showAdvertisement", showAdvertisement);
        visit("pluginLoaded", pluginLoaded);
        visit("pluginRecState", pluginRecState);
        visit("pluginExitGameDll", pluginExitGameDll);
        visit("pluginUpdataMyProp", pluginUpdataMyProp);
        visit("pluginFixBuffPos", pluginFixBuffPos);
        visit("pluginJobs", pluginJobs);
        visit("pluginRelease", pluginRelease);
        visit("turnCountdownTick", turnCountdownTick);
        visit("continueCountdownTick", continueCountdownTick);
    }
};

}  // namespace pexadu
