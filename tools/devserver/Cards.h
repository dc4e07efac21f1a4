// Cards and the sevens layout: which card may be laid now, and what laying it opens up.
// A suit row starts with its seven and grows one face at a time on either side; before the
// first card of a hand only the seven of spades may be laid.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pexadu::devserver {

// Suit bits as the wire carries them.
inline constexpr std::uint8_t Diamonds = 1, Clubs = 2, Hearts = 4, Spades = 8;

struct Card {
    std::uint8_t suit = 0;  // one of the four suit bits
    std::uint8_t face = 0;  // 1 ace .. 13 king
    std::uint8_t id = 0;    // what the client sends back; distinct within a hand
    bool operator==(const Card&) const = default;
};

// "7S", "10H", "AD": for the server's log lines.
std::string cardText(const Card& c);

// The 52 cards, ids still 0.
std::vector<Card> fullDeck();

class Layout {
public:
    // Whether c may be laid now.
    bool allows(const Card& c) const;
    // Lays c (which the caller has checked) and moves its row's end outward.
    void lay(const Card& c);
    bool started() const { return started_; }
    // The faces that extend the row of suit: low and high end, 7 and 7 before it starts.
    std::array<int, 2> ends(std::uint8_t suit) const;

private:
    static int row(std::uint8_t suit);  // 0..3, or -1 for no suit bit
    std::array<std::array<int, 2>, 4> ends_{{{7, 7}, {7, 7}, {7, 7}, {7, 7}}};
    bool started_ = false;
};

}  // namespace pexadu::devserver
