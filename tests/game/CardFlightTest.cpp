// A played card flies to its own face's place on its suit's column, whoever plays it: the moving
// picture's last place is the column picture of that face. The columns stand at 260 (spades) and
// 395 (hearts), each face 21 pixels above the next lower one, the king's at 200.
#include <functional>

#include "GameFixture.h"

namespace pexadu::testing {
namespace {

// The right seat has opened with the seven of spades and the left seat laid the seven of hearts;
// the top seat acts next.
struct Flight : GameFixture {
    std::vector<std::pair<float, float>> path;

    Flight()
    {
        seatFour();
        feed(DealFrame(1, 8, {{S, 9, 15}, {S, 6, 16}, {H, 8, 11}, {H, 6, 17}, {D, 4, 12}, {C, 2, 13}}));
        feed(TurnFrame(TurnOpen, 8));
        feed(TurnFrame(TurnPlay, 2, 8, {S, 7, 60}));
        feed(TurnFrame(TurnPlay, 4, 2, {H, 7, 61}));
    }
    void TestBody() override {}

    // The places the picture takes while it is shown, looked at every millisecond of the next
    // 300 on the virtual clock: the move's pumped waits run the looks.
    void watch(std::function<Control*()> picture)
    {
        const std::int64_t from = fakes.loop.nowMs();
        for (int ms = 1; ms <= 300; ++ms)
            fakes.loop.schedule(from + ms, [this, picture] {
                const Control* c = picture();
                if (!c || !c->Visible) return;
                const std::pair<float, float> at{c->Left, c->Top};
                if (path.empty() || path.back() != at) path.push_back(at);
            });
    }
    std::function<Control*()> ownCard(int suit, int face)
    {
        const std::int16_t k = seat(0).Cards[static_cast<std::size_t>(slotOf(suit, face))].ImageIndex;
        return [this, k] { return form().cardImage0.get(k); };
    }
    void topPlaysTheEightOfSpades() { feed(TurnFrame(TurnPlay, 1, 4, {S, 8, 62})); }
};

TEST(CardFlight, APlayedCardEndsItsFlightAtItsOwnFacesPlaceOnItsColumn)
{
    struct Row {
        const char* name;
        void (*fly)(Flight&);
        std::pair<float, float> last;
    };
    const Row rows[] = {
        {"another seat's play: the top seat's eight of spades",
         [](Flight& t) {
             t.watch([&t] { return t.form().cardImages(2)->get(0); });
             t.topPlaysTheEightOfSpades();
         },
         {260, 305}},
        {"the player's play: the nine of spades",
         [](Flight& t) {
             t.topPlaysTheEightOfSpades();
             t.watch(t.ownCard(S, 9));
             t.raise(t.slotOf(S, 9));
             judgechupai(t.client, 0);
         },
         {260, 284}},
        {"the server's play for the player: the six of hearts",
         [](Flight& t) {
             t.topPlaysTheEightOfSpades();
             t.watch(t.ownCard(H, 6));
             t.feed(TurnFrame(TurnPlay, 2, 1, {H, 6, 17}));
         },
         {395, 347}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Flight t;
        row.fly(t);
        EXPECT_FALSE(t.path.empty());
        if (!t.path.empty()) {
            EXPECT_EQ(t.path.back(), row.last);
        }
    }
}

}  // namespace
}  // namespace pexadu::testing
