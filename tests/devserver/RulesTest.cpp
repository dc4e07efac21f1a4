// The sevens rule, the deal, the hand's turn order, asks and gifts, finishers, and whole
// hands played out by bots.
#include "tools/devserver/Bots.h"
#include "tools/devserver/Hand.h"

#include <gtest/gtest.h>

#include <set>

namespace pexadu::devserver {
namespace {

// The layout cases leave the id at 0 because they turn on suit and face. The hands below give each
// card its own nonzero id, since play and give name a card by id.
Card card(std::uint8_t suit, std::uint8_t face, std::uint8_t id = 0) { return Card{suit, face, id}; }

TEST(DevserverLayout, OnlyTheSevenOfSpadesOpensAndRowsGrowOneFaceAtATime)
{
    // Each case lays `laid` in order on a fresh layout and then asks about `tried` without laying
    // it.
    struct Case {
        const char* name;
        std::vector<Card> laid;
        Card tried;
        bool allowed;
    };
    const Case cases[] = {
        {"seven-of-spades-opens", {}, card(Spades, 7), true},
        {"seven-of-hearts-cannot-open", {}, card(Hearts, 7), false},
        {"eight-of-spades-cannot-open", {}, card(Spades, 8), false},
        {"other-sevens-after-the-opening", {card(Spades, 7)}, card(Diamonds, 7), true},
        {"six-beside-the-seven", {card(Spades, 7)}, card(Spades, 6), true},
        {"eight-beside-the-seven", {card(Spades, 7)}, card(Spades, 8), true},
        {"no-gap-on-the-low-side", {card(Spades, 7)}, card(Spades, 5), false},
        {"row-not-started", {card(Spades, 7)}, card(Hearts, 8), false},
        {"high-end-moves-out", {card(Spades, 7), card(Spades, 8)}, card(Spades, 9), true},
        {"old-high-end-is-gone", {card(Spades, 7), card(Spades, 8), card(Spades, 9)}, card(Spades, 9), false},
        {"ace-after-the-two",
         {card(Spades, 7), card(Hearts, 7), card(Hearts, 6), card(Hearts, 5), card(Hearts, 4), card(Hearts, 3),
          card(Hearts, 2)},
         card(Hearts, 1), true},
        {"nothing-below-the-ace",
         {card(Spades, 7), card(Spades, 6), card(Spades, 5), card(Spades, 4), card(Spades, 3), card(Spades, 2),
          card(Spades, 1)},
         card(Spades, 0), false},
        {"no-suit-bit", {card(Spades, 7)}, card(3, 7), false},
        {"face-fourteen-past-the-king",
         {card(Spades, 7), card(Spades, 8), card(Spades, 9), card(Spades, 10), card(Spades, 11), card(Spades, 12),
          card(Spades, 13)},
         card(Spades, 14), false},
    };
    for (const Case& c : cases) {
        Layout layout;
        for (const Card& l : c.laid) {
            // The set-up obeys the same rule it is testing, so a case whose cards are listed in an
            // impossible order stops here and is not judged on a position that cannot arise. The
            // ace case, for example, must start with the seven of spades and then bring hearts
            // down from seven to two.
            ASSERT_TRUE(layout.allows(l)) << c.name << " laying " << cardText(l);
            layout.lay(l);
        }
        EXPECT_EQ(layout.allows(c.tried), c.allowed) << c.name;
    }
}

TEST(DevserverDeal, FiftyTwoDistinctCardsWithDistinctIdsAndTheStarterHoldsTheSevenOfSpades)
{
    // Fixed seeds make a failure repeatable, and the messages name the seed to run again.
    for (std::uint32_t seed = 0; seed < 50; ++seed) {
        std::mt19937 random(seed);
        const Deal d = dealCards(random, {3, 1, 2, 0});
        std::set<int> cards, ids;
        bool starterHasSeven = false;
        for (int s = 0; s < kSeats; ++s) {
            // The starter holds 14 cards and one other seat 12, so the sum stays 14 + 12 + 13 + 13
            // = 52. The short seat is the first in the list given to dealCards that is not the
            // starter: seat 3, or seat 1 when seat 3 starts.
            const std::size_t expected = s == d.starter ? 14 : (s == (d.starter == 3 ? 1 : 3) ? 12 : 13);
            EXPECT_EQ(d.cards[std::size_t(s)].size(), expected) << "seed " << seed << " seat " << s;
            for (const Card& c : d.cards[std::size_t(s)]) {
                // A face is below 16, so suit * 16 + face is a different number for each card and
                // a card dealt twice would shrink the set.
                cards.insert(c.suit * 16 + c.face);
                ids.insert(c.id);
                // Id 0 must stay undealt: in the client's action frames it stands for no card.
                EXPECT_NE(c.id, 0);
                if (s == d.starter && c.suit == Spades && c.face == 7) starterHasSeven = true;
            }
        }
        EXPECT_EQ(cards.size(), 52u);
        EXPECT_EQ(ids.size(), 52u);
        EXPECT_TRUE(starterHasSeven) << "seed " << seed;
    }
}

// A small hand laid out by hand, to follow each rule.
Deal smallDeal()
{
    // The spade seven is the only seven here, so hearts and clubs can never start. After the eight
    // and six of spades are laid nobody can play, which forces the ask and the gift.
    Deal d;
    d.starter = 0;
    d.cards[0] = {card(Spades, 7, 1), card(Hearts, 2, 2)};
    d.cards[1] = {card(Hearts, 13, 3), card(Spades, 8, 4)};
    d.cards[2] = {card(Spades, 6, 5)};
    d.cards[3] = {card(Clubs, 1, 6), card(Clubs, 2, 7)};
    return d;
}

TEST(DevserverHand, PlaysAsksAndGiftsFollowTheRulesAndNameTheNextActor)
{
    Hand h(smallDeal(), HandRules{});
    EXPECT_EQ(h.open().next, 0);

    // None of these five refusals may change the hand. The accepted play of card 1 after them
    // shows that the turn is still seat 0's and its cards are untouched.
    EXPECT_EQ(h.play(1, 4).error, "a play out of turn");
    EXPECT_FALSE(h.play(0, 2).event) << "the two of hearts cannot open";
    EXPECT_FALSE(h.play(0, 99).event) << "a card the seat does not hold";
    EXPECT_FALSE(h.ask(0).event) << "no ask while holding the seven of spades";
    EXPECT_FALSE(h.give(0, 1).event) << "no give without an ask";

    auto o = h.play(0, 1);
    ASSERT_TRUE(o.event);
    EXPECT_EQ(o.event->kind, TurnKind::Play);
    EXPECT_EQ(o.event->next, 1);
    EXPECT_FALSE(o.event->finisher);

    // Seat 1 plays the eight; seat 2 lays the six and finishes first, winning what the others hold.
    ASSERT_TRUE(h.play(1, 4).event);
    o = h.play(2, 5);
    ASSERT_TRUE(o.event && o.event->finisher);
    EXPECT_EQ(o.event->finisher->seat, 2);
    EXPECT_EQ(o.event->finisher->place, 1);
    // The first finisher wins one for each card still held: one at seat 0, one at seat 1 and two
    // at seat 3, so 4. Its own seat is not among the three holders.
    EXPECT_EQ(o.event->finisher->wins, 1 + 1 + 2);
    ASSERT_EQ(o.event->finisher->holders.size(), 3u);
    EXPECT_EQ(o.event->next, 3);

    // Seat 3 has nothing: it asks, and the next seat holding cards (0) gives.
    EXPECT_FALSE(h.play(3, 6).event);
    o = h.ask(3);
    ASSERT_TRUE(o.event);
    EXPECT_EQ(o.event->kind, TurnKind::Ask);
    EXPECT_EQ(o.event->about, 3);
    // Upward from seat 3 the count wraps to seat 0, which still has a card and so is the giver.
    EXPECT_EQ(o.event->next, 0);
    EXPECT_TRUE(h.giving());
    EXPECT_FALSE(h.play(0, 2).event) << "a play on a give turn";
    EXPECT_FALSE(h.give(0, 77).event);

    // Seat 0 gives its last card: it finishes second by the gift, and the turn passes on.
    o = h.give(0, 2);
    ASSERT_TRUE(o.event);
    EXPECT_EQ(o.event->kind, TurnKind::Give);
    EXPECT_EQ(o.event->about, 3);
    ASSERT_TRUE(o.event->finisher);
    EXPECT_EQ(o.event->finisher->seat, 0);
    EXPECT_EQ(o.event->finisher->place, 2);
    // A giver normally keeps the turn, but seat 0 now has no cards, so the turn goes up to the
    // next seat that holds some.
    EXPECT_EQ(o.event->next, 1);
    // Its two clubs and the two of hearts it was given.
    EXPECT_EQ(h.cards(3).size(), 3u);
    // Seat 2 is out of cards, so the second finisher takes nothing from it and its 4 stand.
    EXPECT_EQ(h.balance(2), 4);
}

TEST(DevserverHand, AGiverWithCardsLeftKeepsTheTurn)
{
    // After the seven of spades seat 1 has nothing to lay and must ask. Seat 2 can give its club
    // and still hold the eight of spades, which is playable.
    Deal d;
    d.starter = 0;
    d.cards[0] = {card(Spades, 7, 1), card(Hearts, 2, 2)};
    d.cards[1] = {card(Hearts, 13, 3), card(Diamonds, 12, 4)};
    d.cards[2] = {card(Spades, 8, 5), card(Clubs, 5, 8)};
    d.cards[3] = {card(Clubs, 1, 6), card(Clubs, 2, 7)};
    Hand h(d, HandRules{});
    ASSERT_TRUE(h.play(0, 1).event);
    ASSERT_TRUE(h.ask(1).event);
    EXPECT_EQ(h.actor(), 2);
    auto o = h.give(2, 8);
    ASSERT_TRUE(o.event);
    EXPECT_FALSE(o.event->finisher);
    EXPECT_EQ(o.event->next, 2);
    EXPECT_FALSE(h.giving());
    // The gift has ended the give turn, so the same seat may now make an ordinary play.
    EXPECT_TRUE(h.play(2, 5).event);
}

TEST(DevserverHand, TheGiverAndTheDirectionFollowTheRules)
{
    struct Case {
        HandRules rules;
        int giver;
    };
    // Seat 0 opens; in the next turn the asker is seat 1 (up) or seat 3 (down).
    const Case cases[] = {
        {{Direction::Up, GiverRule::Next, 100}, 2},
        {{Direction::Up, GiverRule::Previous, 100}, 0},
        {{Direction::Down, GiverRule::Next, 100}, 2},
        {{Direction::Down, GiverRule::Previous, 100}, 0},
    };
    for (const Case& c : cases) {
        // Once the seven of spades is laid no remaining card fits, so the ask is legal whether
        // seat 1 or seat 3 makes it.
        Deal d;
        d.starter = 0;
        d.cards[0] = {card(Spades, 7, 1), card(Hearts, 2, 2)};
        d.cards[1] = {card(Hearts, 13, 3), card(Diamonds, 12, 4)};
        d.cards[2] = {card(Clubs, 5, 8)};
        d.cards[3] = {card(Clubs, 1, 6), card(Clubs, 2, 7)};
        Hand h(d, c.rules);
        ASSERT_TRUE(h.play(0, 1).event);
        const int asker = c.rules.direction == Direction::Up ? 1 : 3;
        auto o = h.ask(asker);
        ASSERT_TRUE(o.event);
        // Next and Previous follow the direction of play, not the seat numbers. Going down, the
        // asker is seat 3, its next is seat 2 and its previous is seat 0, by wrapping round.
        EXPECT_EQ(o.event->next, c.giver) << "asker " << asker;
    }
    Deal d;
    d.starter = 0;
    d.cards[0] = {card(Spades, 7, 1), card(Hearts, 2, 2)};
    d.cards[1] = {card(Hearts, 13, 3)};
    d.cards[2] = {card(Clubs, 5, 8)};
    d.cards[3] = {card(Clubs, 1, 6), card(Clubs, 2, 7), card(Clubs, 3, 9)};
    Hand most(d, HandRules{Direction::Up, GiverRule::Most, 100});
    ASSERT_TRUE(most.play(0, 1).event);
    // After the opening play seats 0, 1 and 2 hold one card each and seat 3 holds three. Next
    // would have named seat 2 and Previous seat 0, so only Most explains seat 3.
    EXPECT_EQ(most.ask(1).event->next, 3);
}

TEST(DevserverBots, WholeBotHandsEndWithThreeFinishersAndEveryCardAccountedFor)
{
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        std::mt19937 random(seed);
        Hand h(dealCards(random, {1, 2, 3}), HandRules{});
        std::vector<TurnEvent> events;
        ASSERT_GT(playOut(h, &events), 0) << "seed " << seed;
        ASSERT_TRUE(h.over());
        EXPECT_FALSE(h.capped()) << "seed " << seed;
        ASSERT_EQ(h.finishOrder().size(), 3u) << "seed " << seed;

        // Every seat has a place, the three finishers 1 to 3 and the last 4; the balances cancel.
        std::set<int> places;
        int balance = 0, held = 0, laid = 0;
        for (int s = 0; s < kSeats; ++s) {
            places.insert(h.place(s));
            balance += h.balance(s);
            held += int(h.cards(s).size());
        }
        EXPECT_EQ(places, (std::set<int>{1, 2, 3, 4}));
        // What a finisher wins is what the holders lose, so the four balances must cancel.
        EXPECT_EQ(balance, 0);
        for (const TurnEvent& e : events)
            if (e.kind == TurnKind::Play || e.kind == TurnKind::FinalPlay) ++laid;
        // A gift only moves a card between seats and a play takes it out of a hand. A card lost or
        // doubled on the way would upset this sum.
        EXPECT_EQ(laid + held, 52) << "seed " << seed;
        EXPECT_EQ(events.front().kind, TurnKind::Open);
        // The third finisher gets rid of its last card either by laying it or by giving it away,
        // and either one ends the hand.
        EXPECT_EQ(events.back().kind == TurnKind::FinalPlay || events.back().kind == TurnKind::Give, true);
        // With the hand over there is no seat left to act, which is written as -1.
        EXPECT_EQ(events.back().next, -1);
        // The first card on the table is the seven of spades.
        for (const TurnEvent& e : events)
            if (e.kind == TurnKind::Play || e.kind == TurnKind::FinalPlay) {
                EXPECT_EQ(e.card.suit, Spades);
                EXPECT_EQ(e.card.face, 7);
                break;
            }
    }
}

TEST(DevserverBots, ABotGivesAwayACardItCannotPlayWhileItHasOne)
{
    Deal d;
    d.starter = 0;
    d.cards[0] = {card(Spades, 7, 1), card(Hearts, 2, 2)};
    d.cards[1] = {card(Hearts, 13, 3)};
    d.cards[2] = {card(Spades, 8, 5), card(Clubs, 12, 8), card(Diamonds, 9, 9)};
    d.cards[3] = {card(Clubs, 1, 6)};
    Hand h(d, HandRules{});
    ASSERT_TRUE(h.play(0, 1).event);
    ASSERT_TRUE(h.ask(1).event);
    // Seat 2 is now the giver. The eight of spades is playable, so the choice is between the queen
    // of clubs, 12 - 7 = 5 steps from its seven, and the nine of diamonds, 9 - 7 = 2 steps.
    const BotAction a = chooseAction(h, 2);
    EXPECT_EQ(a.kind, TurnKind::Give);
    EXPECT_EQ(a.cardId, 8) << "the queen of clubs, farthest from its seven, and not the playable eight";
}

TEST(DevserverHand, AHandThatRunsPastItsEventCapEnds)
{
    std::mt19937 random(7);
    // The last rule is the event cap. The shortest hand dealt has 12 cards, so nobody can finish
    // within five events and only the cap can end this one.
    Hand h(dealCards(random, {1}), HandRules{Direction::Up, GiverRule::Next, 5});
    EXPECT_EQ(playOut(h), 5);
    EXPECT_TRUE(h.over());
    EXPECT_TRUE(h.capped());
}

}  // namespace
}  // namespace pexadu::devserver
