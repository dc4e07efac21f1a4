#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Seam.h"

namespace pexadu::testing {
namespace {

TEST(Seam, AnEmptySeamDoesNothingAndAnswersZero)
{
    Seam<void(int)> act;
    Seam<int()> ask;
    act(3);
    EXPECT_FALSE(act);
    EXPECT_EQ(ask(), 0);
}

// Assignment and answer() obey the same rule, and a refused attempt leaves the first answer in
// place.
TEST(Seam, ASecondAnswerIsRefusedAndTheFirstStays)
{
    Seam<int()> ask;
    ask = [] { return 7; };
    EXPECT_THROW(ask = [] { return 8; }, SeamAlreadyAnswered);
    EXPECT_THROW(ask.answer([] { return 9; }), SeamAlreadyAnswered);
    EXPECT_EQ(ask(), 7);
}

TEST(Seam, ExtensionsRunInTheOrderTheyWereAdded)
{
    std::vector<std::string> ran;
    Seam<void(const std::string&)> idle;
    idle.extend([&](const std::string& s) { ran.push_back("table " + s); });
    idle.extend([&](const std::string& s) { ran.push_back("talk " + s); });
    idle.extend([&](const std::string& s) { ran.push_back("card " + s); });
    idle("x");
    EXPECT_EQ(ran, (std::vector<std::string>{"table x", "talk x", "card x"}));
    EXPECT_EQ(idle.parts(), 3u);
}

// The rule holds in both directions, and parts() shows that the refused function was not added.
TEST(Seam, AnAnswerAndExtensionsDoNotMix)
{
    Seam<void()> answered;
    answered = [] {};
    EXPECT_THROW(answered.extend([] {}), SeamAlreadyAnswered);
    EXPECT_EQ(answered.parts(), 1u);

    Seam<void()> extended;
    extended.extend([] {});
    EXPECT_THROW(extended = [] {}, SeamAlreadyAnswered);
    EXPECT_EQ(extended.parts(), 1u);
}

TEST(Seam, ATestsStandInGivesWayToTheAnswerAndRunsBeforeAnExtension)
{
    std::vector<std::string> ran;
    Seam<void()> answered;
    answered.replace([&] { ran.push_back("stand-in"); });
    answered = [&] { ran.push_back("answer"); };
    answered();
    EXPECT_EQ(ran, std::vector<std::string>{"answer"});

    ran.clear();
    Seam<void()> extended;
    extended.replace([&] { ran.push_back("stand-in"); });
    extended.extend([&] { ran.push_back("extension"); });
    extended();
    EXPECT_EQ(ran, (std::vector<std::string>{"stand-in", "extension"}));
    EXPECT_THROW(extended = [] {}, SeamAlreadyAnswered);
}

// A record of seams as NameSeams expects it: forEachSeam passes each seam along with its name, and
// the name given here, not the member's, ends up in the messages.
struct Doors {
    Seam<void()> open;
    Seam<int()> count;

    template <typename Visit>
    void forEachSeam(Visit&& visit)
    {
        visit("open", open);
        visit("count", count);
    }
};

// Returns the message, so that tests can compare the wording. If nothing is thrown, the fixed text
// matches no expected message and the comparison fails.
std::string Refusal(const std::function<void()>& act)
{
    try {
        act();
    } catch (const SeamAlreadyAnswered& e) {
        return e.what();
    }
    return "no refusal";
}

// The name is the record's prefix, a dot and the seam's own name. A seam that was never named is
// still refused, with a general message.
TEST(Seam, ARefusalNamesTheSeamByItsRecordsList)
{
    Doors doors;
    NameSeams("hall.doors", doors);
    doors.count = [] { return 2; };
    EXPECT_EQ(Refusal([&] { doors.count = [] { return 3; }; }), "the seam hall.doors.count is answered twice");
    doors.open = [] {};
    EXPECT_EQ(Refusal([&] { doors.open.extend([] {}); }),
              "the seam hall.doors.open answered by assignment is extended");

    Seam<void()> unnamed;
    unnamed = [] {};
    EXPECT_EQ(Refusal([&] { unnamed = [] {}; }), "a seam is answered twice");
}

TEST(Seam, AWithdrawnSeamIsEmptyAndCanBeAnsweredAgain)
{
    Seam<int()> ask;
    ask = [] { return 5; };
    ask.withdraw();
    EXPECT_EQ(ask(), 0);
    ask = [] { return 6; };
    EXPECT_EQ(ask(), 6);
}

}  // namespace
}  // namespace pexadu::testing
