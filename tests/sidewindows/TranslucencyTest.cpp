// Which side windows are drawn translucent, by system: alpha 200 where the layered style takes
// (NT 5.x for all of them, NT 6.x for all but the details board and the give confirmation),
// opaque elsewhere; the illegal-play notice never. Each window is made afresh on each system.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "../table/TableTestSupport.h"
#include "social/ChuPai.h"
#include "social/GiveConfirm.h"
#include "social/HeroBoard.h"
#include "social/Huifu.h"
#include "social/InfoBoards.h"
#include "social/ScoreBoard.h"
#include "social/Talk.h"
#include "social/VosSet.h"

namespace pexadu {
namespace {

// The systems of the columns below: NT 4.0, XP (NT 5.1), 7 (NT 6.1), 10 (NT 10.0), 98 (4.10).
const std::array<SystemVersion, 5> kSystems = {{{2, 4, 0}, {2, 5, 1}, {2, 6, 1}, {2, 10, 0}, {1, 4, 10}}};

struct WindowRow {
    const char* window;
    std::function<int(Client&)> alpha;  // makes the window and reads its alpha
    std::array<int, 5> alphas;          // by the systems above
};

TEST(SideWindows, EachWindowIsTranslucentOnlyOnTheSystemsThatDrawIt)
{
    const WindowRow rows[] = {
        {"the chat history", [](Client& c) { return TalkWindow(c).Alpha; }, {255, 200, 200, 255, 255}},
        {"the information card", [](Client& c) { return InformationWindow(c).Alpha; }, {255, 200, 200, 255, 255}},
        {"the sound settings", [](Client& c) { return VosSetWindow(c).Alpha; }, {255, 200, 200, 255, 255}},
        {"the phrase window", [](Client& c) { return HuifuWindow(c).Alpha; }, {255, 200, 200, 255, 255}},
        {"the score board", [](Client& c) { return ScoreBoard(c).Alpha; }, {255, 200, 200, 255, 255}},
        {"the hero board", [](Client& c) { return HeroBoard(c).Alpha; }, {255, 200, 200, 255, 255}},
        {"the details board", [](Client& c) { return MingXiWindow(c).Alpha; }, {255, 200, 255, 255, 255}},
        {"the give confirmation",
         [](Client& c) {
             OpenGiveConfirmation(c);
             GiveConfirmModel* give = GiveConfirmation(c);
             return give ? give->Alpha : -1;
         },
         {255, 200, 255, 255, 255}},
        {"the illegal-play notice", [](Client& c) { return ChuPaiWindow(c).Alpha; }, {255, 255, 255, 255, 255}},
    };
    for (const WindowRow& row : rows) {
        for (std::size_t s = 0; s < kSystems.size(); ++s) {
            const SystemVersion& v = kSystems[s];
            test::TableClient t;
            t.fake.screen.version = v;
            EXPECT_EQ(row.alpha(t.client), row.alphas[s])
                << row.window << " on " << v.platformId << "." << v.major << "." << v.minor;
        }
    }
}

}  // namespace
}  // namespace pexadu
