// Sorting and showing hands, the reveal of the other seats' cards, a card move's steps on the
// virtual clock, and the small questions asked of the player's hand.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "TableTestSupport.h"
#include "table/CardCode.h"
#include "table/Form.h"
#include "table/Hand.h"
#include "table/Resets.h"

namespace pexadu {
namespace {

using test::TableClient;

// Suit codes as MakeCardCode takes them. The larger code stands further left in a sorted hand: S
// 8, H 4, C 2, D 1, and a card with suit 0 comes after them all.
constexpr std::uint8_t D = 1, C = 2, H = 4, S = 8;

struct Card {
    std::uint8_t suit, face;
};

// Fills slots from 0 on and sets CardCount to match. Card k names picture k, so a later sort can
// be told apart from a move of pictures. Nothing is sorted or shown here, the slots past the hand
// keep what they had, and Index stays as it was, so a test that depends on Index sets it itself.
void Deal(Client& client, int seat, const std::vector<Card>& cards, std::uint8_t id = 0)
{
    PlayerState& p = client.table.custom[static_cast<std::size_t>(seat)];
    p.CardCount = static_cast<std::int16_t>(cards.size());
    for (std::size_t k = 0; k < cards.size(); ++k) {
        // Ids run on from the given one, so two cards of the same suit and face still get
        // different codes. The cast wraps past 255; a start of 200 gives 200 and 201.
        p.Cards[k].Code = MakeCardCode(cards[k].suit, cards[k].face, static_cast<std::uint8_t>(id + k));
        p.Cards[k].ImageIndex = static_cast<std::int16_t>(k);
    }
}

// Reads the hand back in slot order as (suit, face). It goes by CardCount, so a wrong count
// changes the result too; the card id is dropped, since the expected lists do not name it.
std::vector<std::pair<int, int>> Held(const Client& client, int seat)
{
    std::vector<std::pair<int, int>> out;
    const PlayerState& p = client.table.custom[static_cast<std::size_t>(seat)];
    for (int k = 0; k < p.CardCount; ++k) out.emplace_back(SuitOf(p.Cards[static_cast<std::size_t>(k)].Code), FaceOf(p.Cards[static_cast<std::size_t>(k)].Code));
    return out;
}

struct SortCase {
    const char* name;
    std::vector<Card> hand;
    std::vector<std::pair<int, int>> sorted;
};

// Suits go by falling code and faces fall within a suit. The ace is plain face 1, so it ends its
// suit: in the mixed hand S 10 comes before S 1, and only then H 13.
TEST(SortAndShowHand, SortsBySuitThenFaceWithTheAceLast)
{
    const SortCase cases[] = {
        {"mixed", {{C, 3}, {S, 1}, {H, 13}, {S, 10}, {D, 2}}, {{S, 10}, {S, 1}, {H, 13}, {C, 3}, {D, 2}}},
        {"one suit", {{H, 1}, {H, 2}, {H, 13}, {H, 7}}, {{H, 13}, {H, 7}, {H, 2}, {H, 1}}},
        {"reverse suits", {{D, 5}, {C, 5}, {H, 5}, {S, 5}}, {{S, 5}, {H, 5}, {C, 5}, {D, 5}}},
        {"no known suit goes last", {{0, 9}, {D, 4}, {S, 12}}, {{S, 12}, {D, 4}, {0, 9}}},
        {"single card", {{C, 11}}, {{C, 11}}},
    };
    for (const SortCase& c : cases) {
        TableClient t;
        test::LayOutTable(t.client);
        Deal(t.client, 0, c.hand);
        SortAndShowHand(t.client, 0, static_cast<std::int16_t>(c.hand.size()));
        EXPECT_EQ(Held(t.client, 0), c.sorted) << c.name;
        // Pictures follow the codes; the slots keep their pictures and so their places.
        for (int k = 0; k < static_cast<int>(c.hand.size()); ++k) {
            // Only codes may change slots. If ImageIndex travelled with its card, the pictures
            // would no longer lie from left to right in slot order.
            EXPECT_EQ(t.client.table.custom[0].Cards[static_cast<std::size_t>(k)].ImageIndex, k) << c.name;
            EXPECT_TRUE(Form(t.client).cardImage0[k].Visible) << c.name;
        }
    }
}

// Ids 200 and 201 do not fit a signed byte. They must still give the right suit and face, and the
// call must not take the restoreLobby way out.
TEST(SortAndShowHand, CardIdsOfAHundredAndTwentyEightAndMoreShowTheirCards)
{
    TableClient t;
    test::LayOutTable(t.client);
    Deal(t.client, 0, {{S, 1}, {H, 13}}, 200);
    // Laying out the table may ask for pictures of its own; clearing the list leaves just those
    // asked for by the call under test.
    t.picked->numbers.clear();
    int restored = 0;
    t.client.table.seams.restoreLobby.replace([&] { ++restored; });
    SortAndShowHand(t.client, 0, 2);
    EXPECT_EQ(restored, 0);
    EXPECT_EQ(t.picked->numbers, (std::vector<int>{62, 45}));
}

TEST(SortAndShowHand, CountZeroChangesNothing)
{
    TableClient t;
    test::LayOutTable(t.client);
    // Unsorted on purpose: a sort of even these two cards would bring S 1 into slot 0 and change
    // its code.
    Deal(t.client, 0, {{C, 3}, {S, 1}});
    const auto before = t.client.table.custom[0].Cards;
    t.picked->numbers.clear();
    SortAndShowHand(t.client, 0, 0);
    EXPECT_EQ(t.client.table.custom[0].Cards[0].Code, before[0].Code);
    EXPECT_TRUE(t.picked->numbers.empty());
}

// Every seat's slots (code and picture index), count and next free picture, and every card
// picture's place and visibility: what a call that is held in must leave as it was.
struct TableSnapshot {
    std::vector<std::tuple<int, std::int32_t, std::int16_t>> cardSlots;
    std::vector<std::int16_t> counts;
    std::vector<std::tuple<int, int, float, float, bool>> pictures;
    // The defaulted comparison goes through each list element by element, so a single moved
    // picture or swapped code makes two snapshots differ. Positions are compared exactly, without
    // tolerance.
    bool operator==(const TableSnapshot&) const = default;
};

TableSnapshot Snapshot(Client& client)
{
    TableSnapshot s;
    for (int seat = 0; seat < 4; ++seat) {
        const PlayerState& p = client.table.custom[static_cast<std::size_t>(seat)];
        // All 34 slots are taken, not just the CardCount held, so that a write past the end of a
        // hand shows up as well.
        for (int k = 0; k < 34; ++k)
            s.cardSlots.emplace_back(seat, p.Cards[static_cast<std::size_t>(k)].Code, p.Cards[static_cast<std::size_t>(k)].ImageIndex);
        s.counts.push_back(p.CardCount);
        s.counts.push_back(p.Index);
        ControlArray& images = *Form(client).cardImages(seat);
        for (int k = 0; k < images.size(); ++k)
            s.pictures.emplace_back(seat, k, images[k].Left, images[k].Top, images[k].Visible);
    }
    return s;
}

TEST(SortAndShowHand, OutOfRangeSeatCountAndPictureIndexAreHeldIn)
{
    TableClient t;
    test::LayOutTable(t.client);
    // Every seat holds an unsorted hand, so that a call reaching any seat would change it.
    for (int seat = 0; seat < 4; ++seat) Deal(t.client, seat, {{C, 3}, {S, 1}, {H, 9}}, static_cast<std::uint8_t>(3 * seat));
    // Deal leaves Index alone, so it is set here to follow the three dealt pictures 0 to 2.
    for (int seat = 0; seat < 4; ++seat) t.client.table.custom[static_cast<std::size_t>(seat)].Index = 3;
    // Taken once the whole setup is done; each call below is compared with this same state, so a
    // change made by one of them would also fail the later comparisons.
    const TableSnapshot dealt = Snapshot(t.client);
    t.picked->numbers.clear();

    // Seats 4 and -1 have no cards and no pictures: nothing is sorted or shown anywhere.
    SortAndShowHand(t.client, 4, 3);
    SortAndShowHand(t.client, -1, 3);
    EXPECT_TRUE(Snapshot(t.client) == dealt);
    EXPECT_TRUE(t.picked->numbers.empty());
    // A negative count holds no slot.
    SortAndShowHand(t.client, 0, -3);
    EXPECT_TRUE(Snapshot(t.client) == dealt);
    EXPECT_TRUE(t.picked->numbers.empty());

    // A count of 500 is held to the 34 slots: a full hand of 34 is sorted and shown, and nothing
    // past the slots changes (the seat's count and next picture, the next seat's hand, the 35th
    // picture). Slot 1 names picture 99, which does not exist: its card is sorted, not shown.
    std::vector<Card> full;
    // 13 D, 13 C and 8 H make exactly 34 cards. They are dealt in rising order, the exact reverse
    // of the sorted hand, so the card of slot k has to end in slot 33 - k.
    for (std::uint8_t face = 1; face <= 13; ++face) full.push_back({D, face});
    for (std::uint8_t face = 1; face <= 13; ++face) full.push_back({C, face});
    for (std::uint8_t face = 1; face <= 8; ++face) full.push_back({H, face});
    Deal(t.client, 0, full);
    t.client.table.custom[0].Index = 34;
    // After the sort slot 1 holds H 7, the second card of the expected list. No slot names picture
    // 1 any more, which is why that one picture stays hidden below while the other 33 are shown.
    t.client.table.custom[0].Cards[1].ImageIndex = 99;
    // Read before the call, so the test asks only that the picture past the last slot is
    // unchanged, whichever state it was in.
    const bool pictureBeyondShown = Form(t.client).cardImage0[34].Visible;
    SortAndShowHand(t.client, 0, 500);
    std::vector<std::pair<int, int>> sorted;
    for (int face = 8; face >= 1; --face) sorted.emplace_back(H, face);
    for (int face = 13; face >= 1; --face) sorted.emplace_back(C, face);
    for (int face = 13; face >= 1; --face) sorted.emplace_back(D, face);
    EXPECT_EQ(Held(t.client, 0), sorted);
    EXPECT_EQ(t.client.table.custom[0].CardCount, 34);
    EXPECT_EQ(t.client.table.custom[0].Index, 34);
    EXPECT_EQ(t.client.table.custom[0].Cards[1].ImageIndex, 99);
    // Seat 1 still has its hand in dealt order; a sort that ran over the end of seat 0 would have
    // disturbed it.
    EXPECT_EQ(Held(t.client, 1), (std::vector<std::pair<int, int>>{{C, 3}, {S, 1}, {H, 9}}));
    for (int k = 0; k < 34; ++k) EXPECT_EQ(Form(t.client).cardImage0[k].Visible, k != 1) << "picture " << k;
    EXPECT_EQ(Form(t.client).cardImage0[34].Visible, pictureBeyondShown);
}

// The row starts left of an anchor by a shift that grows with the number of cards, and each card
// stands a fixed step right of the one before. For seat 2 the shift is (13 x 0.11 + 0.39) x 90 =
// 163.8, so the row starts at 400 - 163.8 + 100 = 336.2. The step is 0.22 x 80 = 17.6, which puts
// card 12 at 336.2 + 211.2 = 547.4.
TEST(SortAndShowHand, OtherSeatsAreRevealedInARowFromTheirAnchor)
{
    TableClient t;
    test::LayOutTable(t.client);
    ResetTable(t.client);
    std::vector<Card> thirteen;
    for (std::uint8_t face = 1; face <= 13; ++face) thirteen.push_back({H, face});
    Deal(t.client, 2, thirteen);
    Deal(t.client, 1, {{S, 2}, {D, 9}});
    SortAndShowHand(t.client, 2, 13);
    SortAndShowHand(t.client, 1, 2);
    MainFormModel& f = Form(t.client);
    EXPECT_FLOAT_EQ(f.cardImage2[0].Left, 336.2f);
    EXPECT_FLOAT_EQ(f.cardImage2[1].Left, 336.2f + 17.6f);
    EXPECT_FLOAT_EQ(f.cardImage2[12].Left, static_cast<float>(400 - 163.8 + 100 + 12 * 0.22 * 80));
    EXPECT_EQ(f.cardImage2[5].Top, 205);
    EXPECT_TRUE(f.cardImage2[12].Visible);
    // The cards overlap, so each must lie above its left neighbour or the neighbour would cover
    // it.
    EXPECT_GT(f.Pic1.stackPosition(f.cardImage2[12]), f.Pic1.stackPosition(f.cardImage2[11]));
    // Seat 1 gets no extra 100 pixels: 240 - (2 x 0.11 + 0.39) x 90.
    EXPECT_FLOAT_EQ(f.cardImage1[0].Left, static_cast<float>(240 - 0.61 * 90));
    // The hand was dealt with the ace first; the king in front shows that the other seats' hands
    // are sorted too, not just laid out.
    EXPECT_EQ(Held(t.client, 2).front(), (std::pair<int, int>{H, 13}));
}

// With 15 cards the call must leave the stack in this order, from the back: the last card, the
// strip imgLocation, the text Location. Raising the strip without the text would hide the name
// behind it.
TEST(SortAndShowHand, ALongOwnHandKeepsThePlaceNameInFront)
{
    TableClient t;
    test::LayOutTable(t.client);
    std::vector<Card> hand;
    for (std::uint8_t face = 1; face <= 13; ++face) hand.push_back({S, face});
    hand.push_back({H, 4});
    hand.push_back({H, 5});
    Deal(t.client, 0, hand);
    SortAndShowHand(t.client, 0, 15);
    MainFormModel& f = Form(t.client);
    EXPECT_GT(f.Pic1.stackPosition(f.imgLocation), f.Pic1.stackPosition(f.cardImage0[14]));
    EXPECT_GT(f.Pic1.stackPosition(f.Location), f.Pic1.stackPosition(f.imgLocation));
}

TEST(Hand, IsOwnHandCardOnlyForHeldPictures)
{
    TableClient t;
    Deal(t.client, 0, {{C, 3}, {S, 1}, {D, 2}});
    t.client.table.custom[0].CardCount = 2;  // the third was played; its picture is still loaded
    EXPECT_TRUE(IsOwnHandCard(t.client, 0));
    EXPECT_TRUE(IsOwnHandCard(t.client, 1));
    EXPECT_FALSE(IsOwnHandCard(t.client, 2));
    EXPECT_FALSE(IsOwnHandCard(t.client, -1));
    // A count above the 34 slots must not widen the answer: index 34 is below 300 but has no slot.
    t.client.table.custom[0].CardCount = 300;
    EXPECT_FALSE(IsOwnHandCard(t.client, 34));
}

// Faces alone are compared, with the ace lowest as 1, and the first slot wins a tie. S 1, H 5, D 1
// gives slot 0 although D sorts behind S, and four cards of face 4 also give 0. An empty hand
// gives -1, so a caller has to check before using the result as a slot.
TEST(Hand, FindLowestCard)
{
    struct Case {
        std::vector<Card> hand;
        std::int16_t slot;
    };
    const Case cases[] = {
        {{{S, 1}, {H, 5}, {D, 1}}, 0},
        {{{S, 9}, {H, 5}, {D, 6}}, 1},
        {{{C, 13}}, 0},
        {{{S, 4}, {H, 4}, {D, 4}, {C, 4}}, 0},
        {{{S, 12}, {H, 11}, {D, 10}}, 2},
        {{}, -1},
    };
    for (const Case& c : cases) {
        TableClient t;
        Deal(t.client, 0, c.hand);
        EXPECT_EQ(FindLowestCard(t.client), c.slot);
    }
}

// The result is neither the greatest value nor the first one above zero in seat order: {0, 3, 2,
// 0} gives 2. Values below zero count as none, so {-4, -1, 0, -9} gives 0.
TEST(Hand, GetWealthMultiple)
{
    struct Case {
        std::array<std::int32_t, 4> multiples;
        std::int32_t expected;
    };
    const Case cases[] = {{{0, 3, 2, 0}, 2}, {{5, 0, 0, 0}, 5}, {{0, 0, 0, 0}, 0}, {{-4, -1, 0, -9}, 0},
                          {{7, -2, 9, 8}, 7}, {{0, 0, 0, 6}, 6}};
    for (const Case& c : cases) {
        TableClient t;
        t.client.table.SeatWealthMultiple = c.multiples;
        EXPECT_EQ(GetWealthMultiple(t.client), c.expected);
    }
}

// A card move on the virtual clock: eleven positions 20 ms apart, and what may run meanwhile.
class CardMove : public ::testing::Test {
protected:
    void SetUp() override { test::LayOutTable(t.client); }
    // Records the card's position at the middle of each 20 ms wait.
    void watch(Control& card, std::vector<std::pair<float, float>>& seen)
    {
        // The events fall at 10, 30, ... 210 ms from now, halfway between two position changes, so
        // none depends on which of two things due at the same moment runs first. They hold
        // references to the card and the list, so both must outlive the move, and this must be
        // called just before it.
        for (int k = 0; k < kMoveSteps; ++k)
            t.fake.loop.schedule(t.fake.loop.nowMs() + k * kMoveStepMs + kMoveStepMs / 2,
                                 [&card, &seen] { seen.emplace_back(card.Left, card.Top); });
    }
    TableClient t;
};

// Eleven positions make ten equal steps: x goes 100, 110, ... 200 and y 200, 190, ... 100. The
// last position is followed by a wait too, hence 11 x 20 = 220 ms and not 200.
TEST_F(CardMove, ElevenPositionsTwentyMillisecondsApartWithEventsRunningInside)
{
    Control& card = Form(t.client).cardImage0[3];
    std::vector<std::pair<float, float>> seen;
    watch(card, seen);
    auto timer = t.fake.loop.createTimer();
    int ticks = 0;
    timer->onTick = [&] { ++ticks; };
    // Ticks fall at 50, 100, 150 and 200 ms; the next, at 250, lies after the end of the move, so
    // four are counted.
    timer->setInterval(50);
    timer->setEnabled(true);
    const std::int64_t start = t.fake.loop.nowMs();
    MoveCardImage(t.client, 0, 3, 100, 200, 200, 100, true);
    EXPECT_EQ(t.fake.loop.nowMs() - start, 220);
    ASSERT_EQ(seen.size(), 11u);
    for (int k = 0; k < 11; ++k) {
        EXPECT_FLOAT_EQ(seen[static_cast<std::size_t>(k)].first, 100 + 10 * k);
        EXPECT_FLOAT_EQ(seen[static_cast<std::size_t>(k)].second, 200 - 10 * k);
    }
    EXPECT_EQ(card.Left, 200);
    EXPECT_EQ(card.Top, 100);
    EXPECT_EQ(ticks, 4);  // the main loop's timer keeps ticking inside a pumped move
}

// The clock moves on by the same 220 ms, but events that fall due meanwhile, both the watchers and
// the timer, are not run before the call returns.
TEST_F(CardMove, WithoutPumpNothingRunsInside)
{
    Control& played = Form(t.client).cardImage2[0];
    std::vector<std::pair<float, float>> seen;
    watch(played, seen);
    auto timer = t.fake.loop.createTimer();
    int ticks = 0;
    timer->onTick = [&] { ++ticks; };
    timer->setInterval(50);
    timer->setEnabled(true);
    MoveCardImage(t.client, 2, 17, 0, 0, 30, -30, false);
    EXPECT_EQ(t.fake.loop.nowMs(), 220);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(played.Left, 30);  // seats 1 to 3 move their element 0 whatever the index
    EXPECT_EQ(played.Top, -30);
}

// The distance from -32768 to 32767 is 65535, too large for 16 bits, so the steps must be worked
// out in a wider type. The end is compared exactly because small errors added up over the steps
// must not leave the card beside its target.
TEST_F(CardMove, FractionalStepsAndFarEndsAreExact)
{
    Control& card = Form(t.client).cardImage0[0];
    MoveCardImage(t.client, 0, 0, -32768, 0, 32767, 7, false);
    EXPECT_EQ(card.Left, 32767);
    EXPECT_EQ(card.Top, 7);
    std::vector<std::pair<float, float>> seen;
    // Called after the first move, since the watchers count from the current time, which that move
    // has already advanced.
    watch(card, seen);
    MoveCardImage(t.client, 0, 0, 0, 0, 7, 3, true);
    ASSERT_EQ(seen.size(), 11u);
    // A tenth of 7 is 0.7 and three tenths of 3 are 0.9; rounding to whole pixels on the way would
    // fail here.
    EXPECT_FLOAT_EQ(seen[1].first, 0.7f);
    EXPECT_FLOAT_EQ(seen[3].second, 0.9f);
}

TEST_F(CardMove, AnUnknownSeatOrPictureMovesNothingButStillWaits)
{
    MainFormModel& f = Form(t.client);
    const float left = f.cardImage0[0].Left;
    // Two seats outside 0 to 3, then two pictures that seat 0 does not have. The wait is kept in
    // each case, so the timing of what follows a move does not depend on whether a picture was
    // found.
    for (auto [seat, index] : {std::pair<int, int>{4, 0}, {-1, 0}, {0, 35}, {0, -2}}) {
        const std::int64_t start = t.fake.loop.nowMs();
        MoveCardImage(t.client, static_cast<std::int16_t>(seat), static_cast<std::int16_t>(index), 0, 0, 50, 50, false);
        EXPECT_EQ(t.fake.loop.nowMs() - start, 220);
    }
    EXPECT_EQ(f.cardImage0[0].Left, left);
}

}  // namespace
}  // namespace pexadu
