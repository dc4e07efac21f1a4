// State of the settlement: the result frames of the hand being settled, the running totals and
// the outcomes the boards and the sound read, the parts of the item plug-in's end show that the
// settlement drives, and the departures held back while a set of results is collected.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "core/GameFrame.h"
#include "core/Seam.h"

namespace pexadu {

// A set of results is four frames, one per player.
inline constexpr int kResultsPerHand = 4;
// Departures held while a settlement is collected. Three other seats can leave; anything past
// a few more is a server repeating itself and is dropped rather than kept without bound.
inline constexpr std::size_t kHeldDeparturesMax = 8;

struct SettlementSeams {
    // The item plug-in's InitShowEnd, called when the fourth result is held for its end show.
    Seam<void()> pluginInitShowEnd;

    // Every seam of the record by name, for the check of the composed client.
    template <typename Visit>
    void forEachSeam(Visit&& visit)
    {
        visit("pluginInitShowEnd", pluginInitShowEnd);
    }
};

struct SettlementState {
    // The collected frames of the hand in order of arrival, and how many there are.
    std::array<GameFrame, kResultsPerHand> ResultFrames{};
    std::int16_t ResultCount = 0;
    // The seats whose result of this hand is counted, a bit per RelSeat: each seat's result counts
    // once, and a set of all four is closed until the next deal. Any bit set says the hand's
    // results have begun: the hand is over for the player. Cleared by every deal, login reply and
    // return to idle, not by the board: results sent again after it change nothing.
    std::uint8_t ResultSeats = 0;

    // Signed final amounts since the last return to idle, by RelSeat.
    std::array<double, 4> RunningTotals{};
    // The hand's outcome by RelSeat: 1 when the seat won the hand, 0 otherwise. Kept from the
    // result frames before the settlement chooses its sound, so a win sounds like one.
    std::array<double, 4> HandOutcome{};

    // The item plug-in's end show: results counted for it, the fourth frame held for it, and
    // where it stands (0 none, 1 running, 2 result shown).
    std::int16_t EndShowHandCount = 0;
    GameFrame HeldResultFrame{};
    std::int16_t EndShowState = 0;
    bool PluginExitDeferred = false;
    // What the plug-in's GetScoreInfo returns per seat: board text, bonus gold, prizes.
    std::array<QString, 4> PropBoardTexts;
    std::array<double, 4> PropBonusGold{};
    // [0] a seat's display name, [1] its prize pieces joined by "|".
    std::array<std::array<QString, 4>, 2> PropPrizes;

    // MsgPlayerLeft frames that came while SettlementPending was set, in arrival order.
    std::vector<GameFrame> HeldDepartures;

    SettlementSeams seams;
};

}  // namespace pexadu
