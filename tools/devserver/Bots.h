// What a bot does on its turn, and what the server does for a client whose turn ran out: a
// simple legal strategy under the sevens rule.
#pragma once

#include "tools/devserver/Hand.h"

namespace pexadu::devserver {

struct BotAction {
    TurnKind kind = TurnKind::Play;  // Play, Ask or Give
    std::uint8_t cardId = 0;
};

// Plays the playable card farthest from its seven (a seven last, as it opens a row for the
// others), asks when nothing fits, and gives the card it is least likely to lay soon, keeping
// its playable cards while it holds any other.
BotAction chooseAction(const Hand& hand, int seat);

// Runs `hand` to its end with every seat a bot; returns the number of actions taken, or -1
// when a bot's action was refused (which would be a fault of the bot or of the rules).
int playOut(Hand& hand, std::vector<TurnEvent>* events = nullptr);

}  // namespace pexadu::devserver
