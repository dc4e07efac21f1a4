// The client as app/main.cpp composes it (app/Composition.cpp and the real table window), on the
// fake services and offscreen: every seam is answered, and each handler that several subsystems
// contribute to does every part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/Composition.h"
#include "app/SeamRecords.h"
#include "app/TableWiring.h"
#include "client/Client.h"
#include "core/ExitDialogs.h"
#include "platform/fake/FakeServices.h"
#include "social/ChuPai.h"
#include "social/Huifu.h"
#include "social/InfoBoards.h"
#include "social/SpeechBubble.h"
#include "social/Talk.h"
#include "social/VosSet.h"
#include "table/Form.h"
#include "table/Keys.h"
#include "tests/items/FakeItemPlugin.h"
#include "tests/table/TableTestSupport.h"

namespace pexadu::testing {
namespace {

// Members are built in this order and destroyed in reverse: the client uses the fake services from
// its construction on, and the wiring, which works on the client, goes first.
struct ComposedClient {
    FakeServices fake;
    Client client{fake.services};
    std::unique_ptr<TableWiring> wiring;

    ComposedClient()
    {
        test::EnsureApplication();
        // The screen's size is set before the wiring and the layout run, so both meet the same
        // 1280 x 1024 screen.
        fake.screen.width = 1280;
        fake.screen.height = 1024;
        // Only the pictures are the test's: stand-ins of the right sizes.
        client.table.readResource = [](std::int16_t number, const QString& type) -> std::optional<QByteArray> {
            if (type != QLatin1String("GIF")) return std::nullopt;
            return test::StandInGif(number);
        };
        wiring = std::make_unique<TableWiring>(client);
        test::LayOutTable(client);  // as the start-up lays the table out
    }
};

// The test framework builds a new fixture for each test, so the seams answered and the state
// changed in one test don't reach the next.
struct Composed : ::testing::Test {
    ComposedClient composed;
    Client& client = composed.client;

    MainFormModel& form() { return Form(client); }
};

// The seams the composed client leaves empty, each with the reason.
const std::map<std::string, std::string> kLeftEmpty = {
    {"core.table.gameBranch",
     "a test hook: the core's tests watch the game frames that reach the dispatcher in place of the game's handlers"},
};

// Compares two very different signatures, one with no arguments or result and one with both.
// EveryRecordListsEachOfItsSeamsOnce divides records into seams of this size, and its count would
// mean nothing if the size followed the signature.
static_assert(sizeof(Seam<void()>) == sizeof(Seam<QString(const GameFrame&, int, float)>),
              "every seam has one size, so a record's size counts its seams");

// The records named here, not by the code's list: a record left out of that list would have its
// seams named, answered and checked by nobody.
TEST_F(Composed, TheSeamRecordsAreTheClientsEightRecordsEachOnce)
{
    // Each entry pairs a name with an address, so a right name on the wrong object fails as well.
    // Sorting makes the comparison independent of the order in which the code lists its records.
    std::vector<std::pair<std::string, const void*>> listed;
    ForEachSeamRecord(client, [&](const char* record, auto& seams) { listed.emplace_back(record, &seams); });
    std::sort(listed.begin(), listed.end());
    // Kept in the sorted order of the names, because the comparison is element by element; a new
    // record has to go in at its sorted place. The items entry is cast because the record is the
    // ItemCalls part of that object, and it is that part's address which must match.
    const std::vector<std::pair<std::string, const void*>> records = {
        {"core.dialogs.seams", &client.core.dialogs.seams},
        {"core.table", &client.core.table},
        {"game.seams", &client.game.seams},
        {"game.settle.seams", &client.game.settle.seams},
        {"items", static_cast<ItemCalls*>(&client.items)},
        {"items.seams", &client.items.seams},
        {"social.seams", &client.social.seams},
        {"table.seams", &client.table.seams},
    };
    EXPECT_EQ(listed, records);
}

// Each seam must lie inside its record, at an address and under a name not seen before, and
// together the seams must fill the record. If a record of three seams listed the first one twice
// and left out the second, only two addresses would be seen and the sizes would differ.
TEST_F(Composed, EveryRecordListsEachOfItsSeamsOnce)
{
    ForEachSeamRecord(client, [](const char* record, auto& seams) {
        const auto begin = reinterpret_cast<std::uintptr_t>(&seams);
        std::set<std::uintptr_t> seen;
        std::set<std::string> names;
        seams.forEachSeam([&](const char* name, const auto& seam) {
            // Addresses are compared as integers, so a seam that belongs to some other object can
            // still be placed before or after the record.
            const auto at = reinterpret_cast<std::uintptr_t>(&seam);
            // The end of the seam is checked too, so one that starts inside the record but runs
            // past it also fails.
            EXPECT_TRUE(at >= begin && at + sizeof(seam) <= begin + sizeof(seams))
                << record << "." << name << " lies outside its record";
            EXPECT_TRUE(seen.insert(at).second) << record << "." << name << " is listed twice";
            EXPECT_TRUE(names.insert(name).second) << record << ": two seams are listed as " << name;
        });
        // A record holds seams only: as many distinct seams as fill it, so that one listed twice
        // cannot stand in for one left out.
        EXPECT_EQ(seen.size() * sizeof(Seam<void()>), sizeof(seams)) << record;
    });
}

TEST_F(Composed, EverySeamIsAnsweredButTheListedTestHooks)
{
    // Comparing whole maps works in both directions: an unanswered seam that isn't listed shows up
    // as an extra entry, and a listed seam that has since been answered shows up as a missing one.
    std::map<std::string, std::string> empty;
    ForEachSeamRecord(client, [&](const char* record, auto& seams) {
        seams.forEachSeam([&](const char* name, const auto& seam) {
            const std::string path = std::string(record) + "." + name;
            if (!seam) empty[path] = kLeftEmpty.count(path) ? kLeftEmpty.at(path) : "answered by nobody";
        });
    });
    EXPECT_EQ(empty, kLeftEmpty);
}

TEST_F(Composed, ASecondCompositionIsRefusedRatherThanDroppingAnAnswerAndNamesTheSeam)
{
    // The test doesn't fix which seam is refused first or in which of the two ways, so both
    // messages are prepared for each seam and any one of them will do.
    std::set<std::string> refusals;
    ForEachSeamRecord(client, [&](const char* record, auto& seams) {
        seams.forEachSeam([&](const char* name, const auto&) {
            const std::string seam = std::string("the seam ") + record + "." + name;
            refusals.insert(seam + " is answered twice");
            refusals.insert(seam + " answered by assignment is extended");
        });
    });
    // The fixture has already composed this client, so the call has to throw; the line after it is
    // reached only when nothing was refused.
    try {
        ComposeClient(client);
        ADD_FAILURE() << "the second composition went through";
    } catch (const SeamAlreadyAnswered& e) {
        // The message must equal one of the prepared texts in full, which also proves that it
        // names a seam that exists.
        EXPECT_EQ(refusals.count(e.what()), 1u) << e.what();
    }
}

// Puts a visible bubble straight into the client's list, without any chat message; for seat 2 its
// tag is "2speak".
std::shared_ptr<SpeechBubble> OpenBubble(Client& c, int seat)
{
    auto bubble = std::make_shared<SpeechBubble>();
    bubble->Tag = QString::number(seat) + QStringLiteral("speak");
    bubble->Visible = true;
    c.social.bubbles.push_back(bubble);
    return bubble;
}

// A handler that several subsystems contribute to, what the table has open before it runs, and
// each thing it must have done afterwards.
struct SharedHandler {
    const char* name;
    std::function<void(Client&)> open;
    std::function<void(Client&)> run;
    // Each check must be false after open and true after run, so it has to describe the finished
    // state and not the open one.
    std::vector<std::pair<const char*, std::function<bool(Client&)>>> done;
};

// A handler passes only if its parts were really open beforehand. Each row opens everything,
// proves that no check holds yet, runs the handler once and then looks at every part.
TEST_F(Composed, EachSharedHandlerDoesEveryPart)
{
    // The rows expect different things of the bubbles: the shutdown empties the list, while the
    // minimise keeps the bubble in it and only hides it, which is why that check reads element 0.
    const SharedHandler handlers[] = {
        {"closeAllWindows, the shutdown's closing",
         [](Client& c) {
             OpenBubble(c, 1);
             Form(c).imgword1.onClick();  // the quick phrases
             Form(c).AnNiu.onClick(3);    // the sound settings
             c.game.seams.showIllegalPlay(QStringLiteral("出牌不合规则"));
             Form(c).Lbchat.onClick();  // the chat history
             c.game.UserInfo[1].Nickname = QStringLiteral("左家");
             Form(c).Tou.onMouseMove(1, MouseEvent{});  // the information card
             c.table.seams.toggleExitDialog();
         },
         [](Client& c) { c.core.table.closeAllWindows(); },
         {{"the bubbles closed", [](Client& c) { return c.social.bubbles.empty(); }},
          {"the quick phrases hidden", [](Client& c) { return !HuifuVisible(c); }},
          {"the sound settings unloaded", [](Client& c) { return !VosSetLoaded(c); }},
          {"the illegal-play notice hidden", [](Client& c) { return !ChuPaiVisible(c); }},
          {"the chat history hidden", [](Client& c) { return !TalkVisible(c); }},
          {"the information card closed", [](Client& c) { return !c.social.Information; }},
          {"the exit dialog unloaded", [](Client& c) { return !c.core.dialogs.frmExit.loaded; }}}},
        {"clearSeatsForIdle, the return to idle",
         [](Client& c) {
             c.table.custom[1].name = QStringLiteral("left");
             AddTalkText(c, QStringLiteral("左家: 你好"));
             Form(c).imgword1.onMouseMove(MouseEvent{});  // the lit quick-phrase icon
             ShowMingXi(c);
             c.game.UserInfo[1].Nickname = QStringLiteral("左家");
             Form(c).Tou.onMouseMove(1, MouseEvent{});
         },
         [](Client& c) { c.core.table.clearSeatsForIdle(); },
         {{"the seats emptied", [](Client& c) { return c.table.custom[1].name.isEmpty(); }},
          {"the talk list emptied", [](Client& c) { return TalkWindow(c).Text1.Items.empty(); }},
          {"the hover word forgotten", [](Client& c) { return !c.table.Word1Hover; }},
          {"the details board hidden", [](Client& c) { return !MingXiVisible(c); }},
          {"the information card hidden", [](Client& c) { return !InformationVisible(c); }}}},
        {"hideBubblesAndDetails, the minimise",
         [](Client& c) {
             OpenBubble(c, 2);
             ShowMingXi(c);
         },
         [](Client& c) { c.core.table.hideBubblesAndDetails(); },
         {{"the bubbles hidden", [](Client& c) { return !c.social.bubbles.at(0)->Visible; }},
          {"the details board hidden", [](Client& c) { return !MingXiVisible(c); }}}},
    };
    for (const SharedHandler& h : handlers) {
        SCOPED_TRACE(h.name);
        // Each handler gets its own client, so that windows opened or closed for one row can't
        // decide the checks of the next.
        ComposedClient fresh;
        h.open(fresh.client);
        // Stops the test if a part wasn't open, since its later check would then pass without the
        // handler doing anything.
        for (const auto& [what, check] : h.done) ASSERT_FALSE(check(fresh.client)) << "open before: " << what;
        h.run(fresh.client);
        for (const auto& [what, check] : h.done) EXPECT_TRUE(check(fresh.client)) << what;
    }
}

TEST_F(Composed, TheOwnServerSeatIsTheOwnRecords)
{
    // Set after the client was composed, so the seam must read the record when it is called and
    // not hand back a value taken earlier.
    client.table.custom[0].ServerSeat = 4;
    EXPECT_EQ(client.core.table.ownServerSeat(), 4);
}

TEST_F(Composed, TheMinimiseButtonsAwayFormUnloadsTheSoundSettings)
{
    form().AnNiu.onClick(3);
    ASSERT_TRUE(VosSetVisible(client));
    EnterAwayMode(client, AwayForm::MinimiseButton);
    EXPECT_FALSE(VosSetVisible(client));
    // Being hidden isn't enough: a window that was only hidden would pass the check above and fail
    // this one.
    EXPECT_FALSE(VosSetLoaded(client));
}

// Covers an order of steps: the move first restores the lit button's picture, then tells the
// plug-in to end the video, and then clears the seat and the shown flag.
TEST_F(Composed, AMoveOverTheTableEndsTheOwnItemVideoAfterItsRestoresWhileThePluginObjectExists)
{
    test::PluginScript script;
    client.items.plugin = std::make_unique<test::FakeItemPlugin>(script);
    client.items.PropVideoSeat = 1;
    client.items.PropVideoShown = true;
    form().AnNiu.onMouseMove(0, MouseEvent{});  // a lit button, which the move restores first
    // Starts at a count the test can't reach, so the check for 0 below also fails if picture 150
    // is never read.
    std::size_t callsAtRestore = 99;
    client.table.readResource = [&](std::int16_t number, const QString&) -> std::optional<QByteArray> {
        // Reading picture 150 marks the moment of the restore. The number of plug-in calls made by
        // then is noted, and a second restore after the video call would overwrite it with 1.
        if (number == 150) callsAtRestore = script.calls.size();
        return test::StandInGif(number);
    };
    form().Pic1.onMouseMove(MouseEvent{});
    EXPECT_EQ(callsAtRestore, 0u);
    EXPECT_EQ(script.calls, std::vector<std::string>{"ShowVarloVideo 0 0 0"});
    EXPECT_EQ(client.items.PropVideoSeat, 0);
    EXPECT_FALSE(client.items.PropVideoShown);

    // Without the plug-in's object the video's seat stays.
    client.items.plugin.reset();
    // Only the plug-in is gone now; the same move must leave the seat at 3 and the recorded calls
    // at the one from before.
    client.items.PropVideoSeat = 3;
    form().Pic1.onMouseMove(MouseEvent{});
    EXPECT_EQ(client.items.PropVideoSeat, 3);
    EXPECT_EQ(script.calls.size(), 1u);
}

}  // namespace
}  // namespace pexadu::testing
