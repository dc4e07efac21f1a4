// State of the hand that the server's frames drive: login, seating, deal, turns, settlement.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "game/GameSeams.h"
#include "game/SettlementState.h"

namespace pexadu {

// One seated player's information, as MsgUserInfo carries it; by RelSeat in UserInfo.
struct PlayerInfo {
    QString Nickname;
    QString FaceId;
    std::uint8_t Sex = 0;  // 1 male, 0 female
    QString HomePlace;
    double Points = 0;
    double Credit = 0;
    double Gold = 0;
    double Extra1 = 0;
    QString LevelName;
    double Extra2 = 0;
    double Extra3 = 0;
    double Extra4 = 0;
    std::int32_t Logins = 0;
    std::int32_t Drops = 0;
    std::int32_t Wins = 0;
    std::int32_t Losses = 0;
    QString Account;
    QString Title;
    QString VoiceGroup;
    QString VoiceSlot;
    std::uint8_t VoiceKind = 0;  // 3 male voices, 2 female
    double Extra5 = 0;
};

// A seat's name and avatar index as the boards and the record file show them.
struct BoardSeat {
    QString BoardName;
    QString BoardPic;
};

// Entries of LayoutEnds: 2k the low end and 2k + 1 the high end of row k = 3 - suit index.
inline constexpr int kLayoutEnds = 8;
// PlayableCards: entry 0 the count, entries 1 .. 8 picture indexes.
inline constexpr int kPlayableMax = 8;

// One play or gift of the player's, from judgechupai until the server's word on it: what to take
// back when the server did otherwise.
struct OwnMove {
    enum Stage : std::uint8_t {
        Moving,  // the card moves to its column, still in its slot, the action not yet queued
        Queued,  // the card is out of the hand and its action queued
    };
    Stage stage = Moving;
    bool give = false;
    std::int32_t code = 0;  // the card's CardCode
    std::int16_t imageIndex = -1;
    // The first-play flag as it stood before the card was laid.
    bool firstPlayPending = false;
    // Tells this move from every other of the session: the move's own judgechupai looks for it.
    std::uint32_t id = 0;
    // Where the card's picture stood in the hand before it moved.
    float homeLeft = 0;
};

struct GameState {
    // Login; the session's flags (LoggedIn, InHand, HandNumber ...) are the core's, in SessionFlags.
    bool RoomInfoExpected = false;
    std::int16_t TimeoutLimit = 0;
    QString AdUrl;
    QString GameAdUrl;

    // The hand.
    bool SeatChangePending = false;
    bool LastTrickAllowed = false;
    QString SettleNote;
    std::int16_t SettleNoteAlone = 0;
    QString WealthMultipleText = QStringLiteral("1");

    // The seats' information and what the boards show of them, by RelSeat.
    std::array<PlayerInfo, 4> UserInfo;
    std::array<BoardSeat, 4> BoardSeats;
    std::int16_t VoiceDrawCount = 0;
    std::int32_t isWealthMutiple = 0;

    // The turn: flags for one MsgTurn, the hand's course, the suit ends and the playable cards.
    bool RightClickPlay = false;
    bool MyTurnCountdown = false;
    bool GiveMode = false;
    bool FirstPlayPending = false;
    bool HandResortPending = false;
    std::int16_t FinishedCount = 0;
    std::array<std::int32_t, 4> CardBalance{};
    std::array<std::int16_t, kLayoutEnds> LayoutEnds{7, 7, 7, 7, 7, 7, 7, 7};
    std::array<std::uint8_t, kPlayableMax + 1> PlayableCards{};
    bool NothingPlayable = true;
    // Set from a legal judgechupai until its action is queued or dropped: a second call in the
    // card move (a click pumped inside it) must not judge the same turn again.
    bool ActionInProgress = false;
    // Every move of the player's that the server has not answered, oldest first. The server
    // answers them in that order: its word on one is its word on those before it.
    std::vector<OwnMove> Mine;
    std::uint32_t MovesMade = 0;

    // The last line of the table's trace (TableTrace), written again only when it changes.
    QString ShownTrace;

    // The seconds the turn and continue countdowns show.
    std::int16_t CountdownSeconds = 0;

    // The windows and sounds of other subsystems that the hand drives.
    GameSeams seams;

    // Results of the hand being settled, running totals, departures held meanwhile.
    SettlementState settle;
};

// The web site named in the welcome line after a login.
inline constexpr const char* OperatorSite = "www.pexadu.example";

}  // namespace pexadu
