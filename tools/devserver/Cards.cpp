/*
 * Names cards, builds the deck and tracks which card each suit row takes next. Layout keeps two
 * faces per suit, the next one below and the next one above. Callers ask allows first and then
 * call lay, which does not check legality itself.
 */
#include "tools/devserver/Cards.h"

namespace pexadu::devserver {

std::string cardText(const Card& c)
{
    static const char* const faces[] = {"?", "A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
    std::string s = c.face <= 13 ? faces[c.face] : "?";
    switch (c.suit) {
    case Spades: return s + "S";
    case Hearts: return s + "H";
    case Clubs: return s + "C";
    case Diamonds: return s + "D";
    default: return s + "?";
    }
}

std::vector<Card> fullDeck()
{
    std::vector<Card> deck;
    deck.reserve(52);
    for (std::uint8_t suit : {Spades, Hearts, Clubs, Diamonds})
        for (std::uint8_t face = 1; face <= 13; ++face) deck.push_back(Card{suit, face, 0});
    return deck;
}

int Layout::row(std::uint8_t suit)
{
    switch (suit) {
    case Spades: return 0;
    case Hearts: return 1;
    case Clubs: return 2;
    case Diamonds: return 3;
    default: return -1;
    }
}

bool Layout::allows(const Card& c) const
{
    if (!started_) return c.suit == Spades && c.face == 7;
    const int r = row(c.suit);
    if (r < 0 || c.face < 1 || c.face > 13) return false;
    // Before the row's seven is down both ends are 7, so only the seven matches.
    return c.face == ends_[std::size_t(r)][0] || c.face == ends_[std::size_t(r)][1];
}

void Layout::lay(const Card& c)
{
    const int r = row(c.suit);
    if (r < 0) return;
    auto& e = ends_[std::size_t(r)];
    if (c.face == 7) {
        e = {6, 8};
    } else if (c.face > 7) {
        // Laying the 8 on {6, 8} gives {6, 9}. After the king the end is 14, which allows refuses
        // by its range check, so that side is closed; the ace does the same with 0.
        e[1] = c.face + 1;
    } else {
        e[0] = c.face - 1;
    }
    started_ = true;
}

std::array<int, 2> Layout::ends(std::uint8_t suit) const
{
    const int r = row(suit);
    return r < 0 ? std::array<int, 2>{0, 0} : ends_[std::size_t(r)];
}

}  // namespace pexadu::devserver
