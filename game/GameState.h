// State of the hand that the server's frames drive: login, seating, deal, turns, settlement.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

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

// The player's own play or gift, from judgechupai until the server's turn frame about it: what
// to take back when the server acted for the player instead.
struct OwnMove {
    enum Stage : std::uint8_t {
        None,    // nothing of the player's waits for the server's word
        Moving,  // the card moves to its column, still in its slot, the action not yet queued
        Queued,  // the card is out of the hand and its action queued (or dropped as late)
    };
    Stage stage = None;
    bool give = false;
    std::int32_t code = 0;  // the card's CardCode
    std::int16_t imageIndex = -1;
    // The suit ends and the first-play flag as they stood before the card was laid.
    std::array<std::int16_t, kLayoutEnds> ends{};
    bool firstPlayPending = false;
    // Set when the server's frame came while the card still moved: the move then lays nothing.
    bool overtaken = false;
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
    OwnMove Mine;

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
