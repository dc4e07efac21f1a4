// One hand of the game, without any wire or timing: the deal, whose turn it is, what each seat
// may do, and the events the server reports. Seats are the server's 0..3 (seat bit 1 << seat).
//
// A turn is a play, or an ask when the seat holds nothing it may lay. The seat that the giver
// rule names then gives the asker one card of its choice and takes the turn itself. A seat
// that has laid or given its last card has finished; the hand ends with the third finisher.
#pragma once

#include "tools/devserver/Cards.h"

#include <array>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace pexadu::devserver {

inline constexpr int kSeats = 4;

enum class Direction { Up, Down };            // turns go to seat + 1 or seat - 1
enum class GiverRule { Next, Previous, Most };  // who gives after an ask

struct HandRules {
    Direction direction = Direction::Up;
    GiverRule giver = GiverRule::Next;
    // A hand that has not ended after this many events ends where it stands.
    int maxEvents = 2000;
};

struct Deal {
    std::array<std::vector<Card>, kSeats> cards;
    int starter = 0;  // holds the seven of spades, and 14 cards
};

// Shuffles 52 cards with distinct random ids from 1 to 255. The holder of the seven of spades
// gets 14 cards; a seat of shortSeats (in that order of preference) other than the starter
// gets 12 in exchange, since 14 + 3 × 13 is one card more than the deck.
Deal dealCards(std::mt19937& random, const std::vector<int>& shortSeats);

enum class TurnKind { Open, Play, Ask, Give, FinalPlay };
const char* turnKindText(TurnKind k);

struct Finisher {
    int seat = -1;
    int wins = 0;   // the cards the others still hold
    int place = 0;  // 1..3
    std::vector<std::pair<int, int>> holders;  // (seat, cards left) of everyone still holding cards
};

// What the server tells every seat after each step.
struct TurnEvent {
    TurnKind kind = TurnKind::Open;
    int about = -1;  // the player of the card, the asker, or the receiver of a gift
    Card card{};
    int next = -1;   // the seat that acts next; -1 when the hand is over
    std::optional<Finisher> finisher;
};

class Hand {
public:
    Hand(Deal deal, HandRules rules);

    // The opening event; the hand starts with it.
    TurnEvent open() const;

    int actor() const { return actor_; }
    // The actor must give a card to asker() rather than play.
    bool giving() const { return asker_ >= 0; }
    int asker() const { return asker_; }
    bool over() const { return over_; }
    bool capped() const { return capped_; }
    const std::vector<Card>& cards(int seat) const { return cards_[std::size_t(seat)]; }
    const Layout& layout() const { return layout_; }
    const std::vector<int>& finishOrder() const { return finished_; }
    int balance(int seat) const { return balance_[std::size_t(seat)]; }
    // 1..3 for a finisher, 4 for the rest, in seat order of those still holding cards.
    int place(int seat) const;

    std::vector<Card> playable(int seat) const;

    // Each action checks that it is legal and returns the event, or an error text saying why not
    // (the hand is unchanged then).
    struct Outcome {
        std::optional<TurnEvent> event;
        std::string error;
    };
    Outcome play(int seat, std::uint8_t cardId);
    Outcome ask(int seat);
    Outcome give(int seat, std::uint8_t cardId);
    // The seat's play turn goes by without a card, as when its action was lost and the server
    // moves on: the turn passes to the next seat that holds cards, and nothing else changes. The
    // event names no card; the server tells the seats nothing of it.
    Outcome pass(int seat);

private:
    int step(int seat, int by) const;
    int nextHolder(int from) const;  // the first seat after `from` in turn order with cards
    int chooseGiver(int asker) const;
    std::optional<Finisher> finishIfEmpty(int seat);
    void countEvent();
    int findCard(int seat, std::uint8_t id) const;

    HandRules rules_;
    std::array<std::vector<Card>, kSeats> cards_;
    Layout layout_;
    int starter_;
    int actor_;
    int asker_ = -1;
    bool over_ = false;
    bool capped_ = false;
    int events_ = 0;
    std::vector<int> finished_;
    std::array<int, kSeats> balance_{};
};

}  // namespace pexadu::devserver
