/*
 * Plays one hand by its rules: dealCards makes a random deal of 14, 13, 13 and 12 cards, and Hand
 * then moves from turn to turn. play, ask, give and pass share one path: refuse with a reason
 * before touching anything, change the state, count the event and return it with the seat that
 * acts next. actor_ is the seat to act, and asker_ is set from an ask until its give. play and
 * give look for a finisher before they count the event, because either step may end the hand.
 */
#include "tools/devserver/Hand.h"

#include <algorithm>
#include <numeric>

namespace pexadu::devserver {

Deal dealCards(std::mt19937& random, const std::vector<int>& shortSeats)
{
    std::vector<Card> deck = fullDeck();
    std::vector<std::uint8_t> ids(255);
    // Shuffling all of 1 to 255 and using the first 52 entries gives distinct ids without a search
    // for repeats; 0 is never an id.
    std::iota(ids.begin(), ids.end(), std::uint8_t{1});
    std::shuffle(ids.begin(), ids.end(), random);
    for (std::size_t i = 0; i < deck.size(); ++i) deck[i].id = ids[i];
    std::shuffle(deck.begin(), deck.end(), random);

    Deal d;
    // Dealt round the table, 52 cards make 13 for each seat; the extra card can move only once the
    // starter is known.
    for (std::size_t i = 0; i < deck.size(); ++i) d.cards[i % kSeats].push_back(deck[i]);
    for (int s = 0; s < kSeats; ++s)
        for (const Card& c : d.cards[std::size_t(s)])
            if (c.suit == Spades && c.face == 7) d.starter = s;

    int shortSeat = -1;
    // The first usable entry wins: with starter 2 and shortSeats {2, 5, 0}, 2 and 5 are skipped
    // and seat 0 gives up a card.
    for (int s : shortSeats)
        if (s >= 0 && s < kSeats && s != d.starter) {
            shortSeat = s;
            break;
        }
    if (shortSeat < 0) shortSeat = (d.starter + 1) % kSeats;
    // Never the seven of spades: the starter keeps the card that makes him the starter.
    auto& from = d.cards[std::size_t(shortSeat)];
    std::uniform_int_distribution<std::size_t> pick(0, from.size() - 1);
    const std::size_t k = pick(random);
    d.cards[std::size_t(d.starter)].push_back(from[k]);
    from.erase(from.begin() + std::ptrdiff_t(k));
    return d;
}

const char* turnKindText(TurnKind k)
{
    switch (k) {
    case TurnKind::Open: return "open";
    case TurnKind::Play: return "play";
    case TurnKind::Ask: return "ask";
    case TurnKind::Give: return "give";
    case TurnKind::FinalPlay: return "final";
    }
    return "?";
}

Hand::Hand(Deal deal, HandRules rules)
    : rules_(rules), cards_(std::move(deal.cards)), starter_(deal.starter), actor_(deal.starter)
{
}

TurnEvent Hand::open() const
{
    TurnEvent e;
    e.kind = TurnKind::Open;
    e.about = starter_;
    e.next = starter_;
    return e;
}

// finished_ grows in finishing order, so a seat's index plus one is its place.
int Hand::place(int seat) const
{
    for (std::size_t i = 0; i < finished_.size(); ++i)
        if (finished_[i] == seat) return int(i) + 1;
    return 4;
}

std::vector<Card> Hand::playable(int seat) const
{
    std::vector<Card> out;
    for (const Card& c : cards(seat))
        if (layout_.allows(c)) out.push_back(c);
    return out;
}

// Adding kSeats before the second remainder keeps the result in 0..3, as % may give a negative
// number: going up from seat 0 by -1 gives -1, then 3, then 3.
int Hand::step(int seat, int by) const
{
    const int d = rules_.direction == Direction::Up ? by : -by;
    return ((seat + d) % kSeats + kSeats) % kSeats;
}

// The search runs to kSeats inclusive, so `from` itself is tried last and is returned when it
// alone holds cards; -1 means that all hands are empty.
int Hand::nextHolder(int from) const
{
    for (int i = 1; i <= kSeats; ++i) {
        const int s = step(from, i);
        if (!cards(s).empty()) return s;
    }
    return -1;
}

// Looks for a giver other than the asker, or returns -1. Most scans in turn order and replaces its
// choice only for a strictly larger hand, so a tie goes to the seat that comes first after the
// asker: from asker 0 going up, with 5, 7 and 7 cards at seats 1, 2 and 3, seat 2 gives.
int Hand::chooseGiver(int asker) const
{
    switch (rules_.giver) {
    case GiverRule::Previous:
        for (int i = 1; i < kSeats; ++i) {
            const int s = step(asker, -i);
            if (!cards(s).empty()) return s;
        }
        return -1;
    case GiverRule::Most: {
        int best = -1;
        for (int i = 1; i < kSeats; ++i) {
            const int s = step(asker, i);
            if (!cards(s).empty() && (best < 0 || cards(s).size() > cards(best).size())) best = s;
        }
        return best;
    }
    case GiverRule::Next:
        break;
    }
    const int s = nextHolder(asker);
    return s == asker ? -1 : s;
}

int Hand::findCard(int seat, std::uint8_t id) const
{
    const auto& cs = cards(seat);
    for (std::size_t i = 0; i < cs.size(); ++i)
        if (cs[i].id == id) return int(i);
    return -1;
}

// Call this right after a card has left the seat, and once per finish, since it appends to
// finished_ and moves the balances. Each seat still holding cards loses that many and the finisher
// wins the sum: if the others hold 3, 0 and 5, the finisher gets +8 and they get -3, 0 and -5, so
// the balances add up to 0.
std::optional<Finisher> Hand::finishIfEmpty(int seat)
{
    if (!cards(seat).empty()) return std::nullopt;
    finished_.push_back(seat);
    Finisher f;
    f.seat = seat;
    f.place = int(finished_.size());
    for (int i = 1; i < kSeats; ++i) {
        const int s = step(seat, i);
        const int left = int(cards(s).size());
        if (left == 0) continue;
        f.holders.emplace_back(s, left);
        f.wins += left;
        balance_[std::size_t(s)] -= left;
    }
    balance_[std::size_t(seat)] += f.wins;
    if (finished_.size() >= 3) over_ = true;
    return f;
}

void Hand::countEvent()
{
    // The over_ test keeps a hand that ended by its third finisher on the last allowed event from
    // being marked as capped.
    if (++events_ >= rules_.maxEvents && !over_) {
        over_ = true;
        capped_ = true;
    }
}

Hand::Outcome Hand::play(int seat, std::uint8_t cardId)
{
    if (over_) return {std::nullopt, "the hand is over"};
    if (seat != actor_) return {std::nullopt, "a play out of turn"};
    if (giving()) return {std::nullopt, "a play on a give turn"};
    const int k = findCard(seat, cardId);
    if (k < 0) return {std::nullopt, "a play of card id " + std::to_string(cardId) + ", which the seat does not hold"};
    // A copy, because the erase below would leave a reference pointing at another card or past the
    // end.
    const Card c = cards(seat)[std::size_t(k)];
    if (!layout_.allows(c)) return {std::nullopt, "a play of " + cardText(c) + ", which the layout does not allow"};

    layout_.lay(c);
    cards_[std::size_t(seat)].erase(cards_[std::size_t(seat)].begin() + k);
    TurnEvent e;
    e.kind = TurnKind::Play;
    e.about = seat;
    e.card = c;
    e.finisher = finishIfEmpty(seat);
    countEvent();
    // Also reached when the event limit ends the hand, so a FinalPlay need not carry a finisher.
    if (over_) {
        e.kind = TurnKind::FinalPlay;
        actor_ = -1;
    } else {
        actor_ = nextHolder(seat);
    }
    e.next = actor_;
    return {e, {}};
}

Hand::Outcome Hand::ask(int seat)
{
    if (over_) return {std::nullopt, "the hand is over"};
    if (seat != actor_) return {std::nullopt, "an ask out of turn"};
    if (giving()) return {std::nullopt, "an ask on a give turn"};
    if (auto p = playable(seat); !p.empty()) return {std::nullopt, "an ask while holding " + cardText(p.front())};
    const int giver = chooseGiver(seat);
    if (giver < 0) return {std::nullopt, "an ask with nobody left to give"};
    // From here giving() is true, which makes play, ask and pass refuse until give clears asker_.
    asker_ = seat;
    actor_ = giver;
    TurnEvent e;
    e.kind = TurnKind::Ask;
    e.about = seat;
    e.next = giver;
    countEvent();
    if (over_) e.next = actor_ = -1;
    return {e, {}};
}

Hand::Outcome Hand::give(int seat, std::uint8_t cardId)
{
    if (over_) return {std::nullopt, "the hand is over"};
    if (seat != actor_ || !giving()) return {std::nullopt, "a give out of turn"};
    const int k = findCard(seat, cardId);
    if (k < 0) return {std::nullopt, "a give of card id " + std::to_string(cardId) + ", which the seat does not hold"};
    const Card c = cards(seat)[std::size_t(k)];
    cards_[std::size_t(seat)].erase(cards_[std::size_t(seat)].begin() + k);
    const int receiver = asker_;
    cards_[std::size_t(receiver)].push_back(c);
    asker_ = -1;

    TurnEvent e;
    e.kind = TurnKind::Give;
    e.about = receiver;
    e.card = c;
    // The receiver already holds the gift at this point, so if the giver finishes, that card
    // counts among those the receiver loses by.
    e.finisher = finishIfEmpty(seat);
    countEvent();
    // The giver keeps the turn unless the gift was his last card.
    if (over_)
        actor_ = -1;
    else if (e.finisher)
        actor_ = nextHolder(seat);
    e.next = actor_;
    return {e, {}};
}

Hand::Outcome Hand::pass(int seat)
{
    if (over_) return {std::nullopt, "the hand is over"};
    if (seat != actor_) return {std::nullopt, "a pass out of turn"};
    if (giving()) return {std::nullopt, "a pass on a give turn"};
    actor_ = nextHolder(seat);
    TurnEvent e;
    e.kind = TurnKind::Open;
    e.about = seat;
    e.next = actor_;
    // A pass counts towards maxEvents too, so a hand in which seats only pass still comes to an
    // end.
    countEvent();
    if (over_) e.next = actor_ = -1;
    return {e, {}};
}

}  // namespace pexadu::devserver
