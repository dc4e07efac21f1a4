// The sevens rule: which cards of a hand are framed, for a table of suit ends and hands.
#include "GameFixture.h"
#include "game/Playable.h"

namespace pexadu::testing {
namespace {

struct RuleCase {
    const char* name;
    bool firstPlay;
    std::array<std::int16_t, 8> ends;
    std::vector<Card> hand;
    std::vector<int> framedSlots;  // in the order found
};

const std::array<std::int16_t, 8> kFresh{7, 7, 7, 7, 7, 7, 7, 7};

const RuleCase kCases[] = {
    {"first play takes only the seven of spades", true, kFresh, {{H, 7, 1}, {S, 7, 2}, {D, 7, 3}}, {1}},
    {"first play without it falls back to the first seven", true, kFresh, {{S, 9, 1}, {H, 7, 2}, {C, 7, 3}}, {1}},
    {"first play without any seven frames nothing", true, kFresh, {{S, 9, 1}, {H, 6, 2}}, {}},
    {"both ends of a started row", false, {7, 7, 4, 9, 7, 7, 7, 7}, {{H, 4, 1}, {H, 9, 2}, {H, 10, 3}}, {0, 1}},
    {"an unstarted row takes its seven only", false, {6, 8, 7, 7, 7, 7, 7, 7}, {{C, 7, 1}, {C, 8, 2}, {S, 8, 3}}, {0, 2}},
    {"after the king and the ace nothing fits", false, {0, 14, 7, 7, 7, 7, 7, 7}, {{S, 1, 1}, {S, 13, 2}}, {}},
    {"a card of no suit never fits", false, {6, 8, 6, 8, 6, 8, 6, 8}, {{3, 6, 1}, {0, 8, 2}, {16, 6, 3}}, {}},
    {"a card id of 128 or more plays like any", false, {6, 8, 7, 7, 7, 7, 7, 7}, {{S, 6, 200}}, {0}},
    {"every end of every row: eight frames", false, {5, 9, 4, 10, 3, 11, 2, 12},
     {{S, 5, 1}, {S, 9, 2}, {H, 4, 3}, {H, 10, 4}, {C, 3, 5}, {C, 11, 6}, {D, 2, 7}, {D, 12, 8}}, {0, 1, 2, 3, 4, 5, 6, 7}},
    {"duplicates past eight are not listed", false, {5, 9, 4, 10, 3, 11, 2, 12},
     {{S, 5, 1}, {S, 9, 2}, {H, 4, 3}, {H, 10, 4}, {C, 3, 5}, {C, 11, 6}, {D, 2, 7}, {D, 12, 8}, {D, 12, 9}, {D, 2, 10}},
     {0, 1, 2, 3, 4, 5, 6, 7}},
};

struct SevensRule : GameFixture, ::testing::WithParamInterface<RuleCase> {};

TEST_P(SevensRule, FramesTheCardsThatFit)
{
    const RuleCase& c = GetParam();
    GameState& g = game();
    g.FirstPlayPending = c.firstPlay;
    g.LayoutEnds = c.ends;
    // A count left from a turn that sent nothing must not carry into this search.
    g.PlayableCards = {5, 9, 9, 9, 9, 9, 0, 0, 0};
    PlayerState& own = seat(0);
    own.CardCount = static_cast<std::int16_t>(c.hand.size());
    for (std::size_t j = 0; j < c.hand.size(); ++j) {
        own.Cards[j] = {MakeCardCode(c.hand[j].suit, c.hand[j].face, c.hand[j].id), static_cast<std::int16_t>(j)};
        form().cardImage0[static_cast<int>(j)].Left = static_cast<float>(300 + 20 * j);
        form().cardImage0[static_cast<int>(j)].Top = client.table.HandBaseline;
    }
    FindPlayableCards(client, GameFrame{});

    ASSERT_EQ(g.PlayableCards[0], c.framedSlots.size());
    EXPECT_EQ(g.NothingPlayable, c.framedSlots.empty());
    for (std::size_t i = 0; i < c.framedSlots.size(); ++i) EXPECT_EQ(g.PlayableCards[i + 1], c.framedSlots[i]);
    const float baseline = client.table.HandBaseline;
    if (c.framedSlots.size() == 1) {
        // A lone playable card is raised by a fifth of its height, without a frame.
        EXPECT_FLOAT_EQ(form().cardImage0[c.framedSlots[0]].Top, baseline - 24);
        EXPECT_FALSE(form().imgVarlokuang[0].Visible);
    } else {
        for (std::size_t i = 0; i < c.framedSlots.size(); ++i) {
            EXPECT_TRUE(form().imgVarlokuang[static_cast<int>(i)].Visible);
            EXPECT_FLOAT_EQ(form().imgVarlokuang[static_cast<int>(i)].Left, 300 + 20 * c.framedSlots[i] + 9);
        }
        for (std::size_t j = 0; j < c.hand.size(); ++j) EXPECT_FLOAT_EQ(form().cardImage0[static_cast<int>(j)].Top, baseline);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SevensRule, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

// The ends are what the cards on a column allow, in whatever order the cards came and however
// often one was named: a seven shown again inside a longer row leaves its ends as they were.
TEST(SuitEnds, ARowsEndsAreWhatItsColumnShows)
{
    struct Row {
        const char* name;
        std::uint8_t suit;
        std::vector<int> laid;  // in the order shown
        std::array<std::int16_t, 8> ends;
    };
    const Row rows[] = {
        {"nothing laid", S, {}, {7, 7, 7, 7, 7, 7, 7, 7}},
        {"the seven", S, {7}, {6, 8, 7, 7, 7, 7, 7, 7}},
        {"five to eight", H, {7, 8, 6, 5}, {7, 7, 4, 9, 7, 7, 7, 7}},
        {"the seven again after five to eight", S, {7, 8, 6, 5, 7}, {4, 9, 7, 7, 7, 7, 7, 7}},
        {"the six again after five to eight", C, {7, 6, 5, 8, 6}, {7, 7, 7, 7, 4, 9, 7, 7}},
        {"up to the king", D, {7, 8, 9, 10, 11, 12, 13}, {7, 7, 7, 7, 7, 7, 6, 14}},
        {"down to the ace", S, {7, 6, 5, 4, 3, 2, 1}, {0, 8, 7, 7, 7, 7, 7, 7}},
        {"a nine without its seven", D, {9}, {7, 7, 7, 7, 7, 7, 7, 10}},
        {"no suit", 0, {7, 9}, {7, 7, 7, 7, 7, 7, 7, 7}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TableClient table;
        test::LayOutTable(table.client);
        for (int face : row.laid) ShowColumnCard(table.client, row.suit, static_cast<std::uint8_t>(face));
        EXPECT_EQ(table.client.game.LayoutEnds, row.ends);
    }
}

}  // namespace
}  // namespace pexadu::testing
