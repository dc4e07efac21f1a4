/*
 * Picks moves for the sevens game and can play a whole hand with them. chooseAction only reads the
 * hand and returns an action; playOut applies it through give, ask or play and repeats until the
 * hand is over or an action is refused. Distance from the seven ranks the cards, both for playing
 * and for giving away.
 */
#include "tools/devserver/Bots.h"

#include <cstdlib>

namespace pexadu::devserver {

namespace {

int distance(const Card& c) { return std::abs(int(c.face) - 7); }

}  // namespace

BotAction chooseAction(const Hand& hand, int seat)
{
    if (hand.giving()) {
        const Layout& layout = hand.layout();
        const Card* best = nullptr;
        bool bestPlayable = true;
        for (const Card& c : hand.cards(seat)) {
            const bool p = layout.allows(c);
            // A card that cannot be laid beats one that can; within the same group the one farther
            // from seven wins. With a playable king and an unplayable 9 the 9 goes, although its
            // distance is 2 against 6.
            if (!best || (bestPlayable && !p) || (p == bestPlayable && distance(c) > distance(*best))) {
                best = &c;
                bestPlayable = p;
            }
        }
        return {TurnKind::Give, best ? best->id : std::uint8_t{0}};
    }
    const std::vector<Card> playable = hand.playable(seat);
    if (playable.empty()) return {TurnKind::Ask, 0};
    // With equal distances the earlier card stays, because the comparison is strict.
    const Card* best = &playable.front();
    for (const Card& c : playable)
        if (distance(c) > distance(*best)) best = &c;
    return {TurnKind::Play, best->id};
}

int playOut(Hand& hand, std::vector<TurnEvent>* events)
{
    if (events) events->push_back(hand.open());
    int actions = 0;
    // Each action is one event, and the hand caps its events; the bound here only guards that.
    for (int guard = 0; !hand.over() && guard < 100000; ++guard) {
        const int seat = hand.actor();
        if (seat < 0) return -1;
        const BotAction a = chooseAction(hand, seat);
        Hand::Outcome o = a.kind == TurnKind::Give ? hand.give(seat, a.cardId)
                          : a.kind == TurnKind::Ask ? hand.ask(seat)
                                                    : hand.play(seat, a.cardId);
        if (!o.event) return -1;
        if (events) events->push_back(*o.event);
        ++actions;
    }
    return hand.over() ? actions : -1;
}

}  // namespace pexadu::devserver
