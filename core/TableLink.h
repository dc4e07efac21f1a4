// What the client core asks of the table window and of the subsystems around it. The table
// window and the game flow fill these in when they are built into the client; a call that is
// not filled does nothing, so the core runs (and is tested) on its own.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "core/GameFrame.h"

namespace pexadu {

template <typename Signature>
struct Hook;

template <typename R, typename... Args>
struct Hook<R(Args...)> {
    std::function<R(Args...)> fn;
    R operator()(Args... args) const
    {
        if (fn) return fn(args...);
        if constexpr (!std::is_void_v<R>) return R{};
    }
    Hook& operator=(std::function<R(Args...)> f)
    {
        fn = std::move(f);
        return *this;
    }
};

struct TableLink {
    // The table window itself.
    Hook<void()> showMinimised;           // shown for the first time, in its minimised state
    Hook<void()> minimise;
    Hook<void()> restore;                 // back to its normal state, in front
    Hook<bool()> isMinimised;
    Hook<bool()> isNormal;
    Hook<void(const QString&)> setCaption;
    Hook<void()> focusChat;
    // Fits the window and its table area (pixels): window rectangle, table rectangle, framed.
    Hook<void(int, int, int, int, int, int, int, int, bool)> placeWindow;
    Hook<void(float)> useReducedLayout;   // the small background, font 8, bars (scale given)
    Hook<void()> closeAllWindows;         // shutdown: every side window and bubble
    Hook<void()> stopSound;               // the music and the sound effect

    // The two one-line system-message lists.
    Hook<void(int)> clearSysmsg;
    Hook<void(int, const QString&)> addSysmsg;

    // Layout, once at start-up.
    Hook<void()> initResourceTables;
    Hook<void()> layOutSeatsAndButtons;
    Hook<void()> layOutCardsAndTable;
    Hook<void(const QString&, bool)> showPlaceName;  // caption, reduced scale
    Hook<void(const QString&)> setOwnAccount;        // custom(0).name

    // Pieces of the table that the core's procedures touch.
    Hook<void()> resetReadyButton;        // AnNiu(2) enabled again with its picture AnNiuGifIds(4)
    Hook<void()> showReadyButtonPicture;  // AnNiu(2) gets AnNiuGifIds(4), enabled state unchanged
    Hook<void()> disableReadyButton;      // AnNiuDisabled(2) set
    Hook<void()> enableReadyButton;       // AnNiuDisabled(2) cleared
    Hook<void(bool)> setChatButtonHover;  // the chat button's hover or normal picture
    Hook<void()> hideTurnClock;           // Time_Img and Number
    // Seats, records, boards, marks and the chat history cleared on the return to idle.
    Hook<void()> clearSeatsForIdle;
    Hook<void()> clearChatAndWealthMarks;  // the chat box emptied, wealth marks hidden, multiples 0
    Hook<void()> clearOtherSeatsForDrop;  // seats 1 to 3 emptied on a gold-out drop
    Hook<void()> hideSeatChangeDisplay;
    Hook<void()> resetHandStateFull;
    Hook<void()> resetTable;
    Hook<void()> unloadExitDialog;
    Hook<void()> showOtherExitCentred;    // frmOtherExit on top, centred, with its text as set
    Hook<void()> loadReconnectDriver;     // frmReconnect, never shown
    Hook<void()> hideBubblesAndDetails;   // on minimise
    Hook<void()> reshowBubbles;           // on restore while a hand number is shown
    Hook<void()> leaveAwayMode;

    // The own seat bit as the server numbers seats (custom(0).ServerSeat).
    Hook<std::uint8_t()> ownServerSeat;
    // The proxy negotiation's reply handler, while a negotiation runs.
    Hook<void()> handleProxyReply;
    // Opens the connection through the SOCKS5 proxy; pumps events until it is granted or refused.
    Hook<void()> connectToSock5Server;

    // The game flow's branches for the frames it handles, and the item plug-in's frames.
    Hook<void(GameFrame&)> gameBranch;
    Hook<void(GameFrame&)> itemFrame;
    Hook<void(const QString&)> showAdvertisement;  // WebBrowser1 navigates and is shown

    // The game flow's countdown jobs of the main loop.
    Hook<void()> turnCountdownTick;
    Hook<void()> continueCountdownTick;
};

}  // namespace pexadu
