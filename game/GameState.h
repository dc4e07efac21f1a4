// State of the hand that the server's frames drive: login, seating, deal, turns, settlement.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace pexadu {

struct GameState {
    // Connection and login.
    bool LoggedIn = false;
    bool LoginPending = false;
    bool ReconnectAllowed = false;
    bool Reconnected = false;
    bool RoomInfoExpected = false;
    std::int16_t TimeoutLimit = 0;
    QString AdUrl;
    QString GameAdUrl;

    // The hand.
    bool InHand = false;
    bool HandDealt = false;
    bool SettlementPending = false;
    bool SeatChangeArmed = false;
    bool MyTurn = false;
    bool TablePrepared = false;
    bool LeftTable = false;
    bool FirstHand = true;
    std::int16_t HandNumber = 0;
    std::int16_t UserInfoCount = 0;
    std::int32_t CurrentGameId = 0;
    std::array<QString, 4> DealtAccounts;

    // Away mode and the turn countdown's settings.
    bool AwayMode = false;
    bool AwayQuickPlay = false;
    bool AwayNoTimeouts = false;
    std::int16_t CountdownPreset = 10;
    std::int16_t TimeoutCount = 0;

    // Chat and sound settings that last until the program ends.
    bool ChatAllowed = true;
    bool MusicOn = true;
    bool SystemSoundOn = true;
    bool FunctionSoundOn = true;
    bool BlueTable = false;
};

// The web site named in the welcome line after a login.
inline constexpr const char* OperatorSite = "www.pexadu.example";

}  // namespace pexadu
