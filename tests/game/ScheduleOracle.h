// Seeded schedules of whole hands between the client's game code and the development server's own
// hand rules, on the virtual clock. The server deals, plays its three bots, and acts for the
// player when its deadline comes; frames travel with delays through the client's real rings; the
// player clicks, right clicks, confirms gifts or lets the clock run out at any moment, inside a
// card's move too. After every frame the client dispatches, the table it shows must be the
// server's word (with the player's own moves that the server has not answered yet), and every
// action that reaches the server must be one it takes.
#pragma once

#include <cstdint>
#include <string>

namespace pexadu::testing {

// The frames a well-behaved server never sends in the usual order; each can be left out.
enum ScheduleKind : unsigned {
    RepeatedEcho = 1u << 0,   // a play frame sent again, of the player's own seat or another's, or a gift since laid
    PassedOver = 1u << 1,     // the server acts for the player before, or while, the player acts
    NamingInMove = 1u << 2,   // the server's act for the player or its pass over him, and the frames after it (some
                              // naming the player), inside a click's card move
    DealInMove = 1u << 3,     // the hand cut short by a new deal inside a click's card move
    DealUnsettled = 1u << 4,  // a new deal with no settlement before it
    SkippedTurn = 1u << 5,    // the player's action lost: the server passes over the turn and plays on
    ResultsAnyOrder = 1u << 6,  // the hand's four results in any order, with pauses, now and then one sent again
    LinkLost = 1u << 7,       // the link lost at any moment: the client reconnects, and the server sends again its
                              // last frames, or the hand from its deal
    LongHand = 1u << 8,       // a hand played on past 300 events, up to 3,000
    OtherDeal = 1u << 9,      // another seat's deal beside the player's
};
inline constexpr unsigned kEveryKind = RepeatedEcho | PassedOver | NamingInMove | DealInMove | DealUnsettled | SkippedTurn |
                                       ResultsAnyOrder | LinkLost | LongHand | OtherDeal;

struct ScheduleResult {
    bool ok = true;
    std::string failure;  // the first fault, the seed and the last steps, for a replay
    int frames = 0;       // frames the client dispatched
    int actions = 0;      // actions the server took from the client
    int forced = 0;       // the server's own acts for the player
    int late = 0;         // actions that crossed the server's act for them and were dropped
    int namingsInMove = 0;  // frames naming the player dispatched inside a click's card move
    int dealsInMove = 0;    // deals dispatched inside a click's card move
    int settled = 0;        // hands whose four results the client took
    int readies = 0;        // ready frames from the client that led to the next deal
    int reconnects = 0;     // links lost and taken up again by the client
    int sentAgain = 0;      // frames the client dispatched that the server sent again after a reconnect
    int longHands = 0;      // hands past 300 events
    int otherDeals = 0;     // other seats' deals the client dispatched
};

// One schedule; the same seed and kinds give the same schedule.
ScheduleResult RunSchedule(std::uint32_t seed, unsigned kinds);

// "repeat,passover,..." for a failure's text; and back from the same words ("all", "none").
std::string KindsText(unsigned kinds);
bool ParseKinds(const std::string& text, unsigned& kinds);

}  // namespace pexadu::testing
