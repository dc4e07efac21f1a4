// The driver: one schedule from its seed to its end, its failure text, and the kinds' words.
#include "Schedule.h"

#include <sstream>

namespace pexadu::testing::schedule {

// Keeps the first fault only: later calls return at once, so follow-on errors can't overwrite it.
// Setting stopped_ ends run's loop after the current advance.
void Schedule::fail(const std::string& why)
{
    if (!result_.ok) return;
    result_.ok = false;
    std::ostringstream s;
    s << "schedule seed " << seed_ << " kinds " << KindsText(kinds_) << ": " << why << "\n  replay: PEXADU_SCHEDULES=" << seed_
      << ":1 PEXADU_SCHEDULE_KINDS=" << KindsText(kinds_) << "\n  last steps:\n";
    // steps_ is used as a ring, printed oldest first. With 40 slots and 100 steps taken, k runs
    // from 60 to 99; with fewer steps than slots it starts at 0.
    for (std::size_t k = stepCount_ > steps_.size() ? stepCount_ - steps_.size() : 0; k < stepCount_; ++k)
        s << "    " << steps_[k % steps_.size()] << "\n";
    result_.failure = s.str();
    stopped_ = true;
}

ScheduleResult Schedule::run()
{
    install();
    // These draws run in a fixed order, so adding, removing or moving one changes what an old seed
    // replays.
    seconds_ = pick(3, 4);
    maxLatency_ = std::array<int, 4>{0, 40, 150, 400}[std::size_t(pick(0, 3))];
    botMax_ = std::array<int, 4>{0, 60, 250, 600}[std::size_t(pick(0, 3))];
    handsToPlay_ = chance(0.6) ? 1 : pick(2, 3);
    rules_.maxEvents = 1000000;
    eventCap_ = on(LongHand) ? 3000 : 300;
    rules_.direction = chance(0.5) ? ds::Direction::Up : ds::Direction::Down;
    // Of the 100 equally likely values, 60 give Next, 25 give Most and 15 give Previous.
    const int giver = pick(0, 99);
    rules_.giver = giver < 60 ? ds::GiverRule::Next : giver < 85 ? ds::GiverRule::Most : ds::GiverRule::Previous;
    step("seconds " + std::to_string(seconds_) + ", latency up to " + std::to_string(maxLatency_) + " ms, bots up to " + std::to_string(botMax_) +
         " ms, hands " + std::to_string(handsToPlay_));
    // Comes after the settings above: the hand is built from rules_, and the first turn already
    // reads eventCap_, seconds_ and the delays.
    deal();
    auto& loop = table_->fakes.loop;
    // A hand that goes on for half an hour of the virtual clock, and a second more for each event
    // it may run to, has hung.
    const std::int64_t limit = loop.nowMs() + (30LL * 60 + eventCap_) * 1000 * handsToPlay_;
    std::int64_t quietSince = -1;
    while (!stopped_ && loop.nowMs() < limit) {
        try {
            loop.advance(50);
        } catch (const std::exception& e) {
            fail(std::string("the client ended: ") + e.what());
            break;
        }
        // The run ends a while after the last hand's last frame is dispatched, over a link that is up.
        if (!finishing_ || !linkUp_ || heldForClient() > 0) {
            // Any frame still held, or a lost link, restarts the two quiet seconds from zero.
            quietSince = -1;
            continue;
        }
        if (quietSince < 0) quietSince = loop.nowMs();
        if (loop.nowMs() - quietSince >= 2000) break;
    }
    if (result_.ok && loop.nowMs() >= limit) fail("the schedule did not end");
    if (result_.ok) {
        stopped_ = false;
        checkTable("at the end");
        if (result_.ok && heldForClient() > 0) fail("the client left " + std::to_string(heldForClient()) + " of the server's frames undispatched");
    }
    stopped_ = true;
    return result_;
}

}  // namespace pexadu::testing::schedule

namespace pexadu::testing {

ScheduleResult RunSchedule(std::uint32_t seed, unsigned kinds)
{
    schedule::Schedule s(seed, kinds);
    return s.run();
}

namespace {
// Both functions below read this table, so a kind without a row can't be parsed by name and is
// left out of a failure's replay line.
const std::pair<const char*, unsigned> kKindNames[] = {
    {"repeat", RepeatedEcho}, {"passover", PassedOver}, {"naming", NamingInMove}, {"deal", DealInMove}, {"unsettled", DealUnsettled},
    {"skip", SkippedTurn}, {"results", ResultsAnyOrder}, {"reconnect", LinkLost}, {"long", LongHand}, {"otherdeal", OtherDeal}};
}

// Words follow the table's order: LinkLost | RepeatedEcho gives "repeat,reconnect".
std::string KindsText(unsigned kinds)
{
    std::string s;
    for (const auto& [name, kind] : kKindNames)
        if (kinds & kind) s += (s.empty() ? "" : ",") + std::string(name);
    return s.empty() ? "none" : s;
}

// On an unknown word it returns false, with kinds holding the words before it. Empty text gives 0
// and true; "all" and "none" count only alone, so "repeat,all" fails.
bool ParseKinds(const std::string& text, unsigned& kinds)
{
    if (text == "all") {
        kinds = kEveryKind;
        return true;
    }
    kinds = 0;
    if (text == "none") return true;
    std::stringstream in(text);
    std::string word;
    while (std::getline(in, word, ',')) {
        bool known = false;
        for (const auto& [name, kind] : kKindNames)
            if (word == name) {
                kinds |= kind;
                known = true;
            }
        if (!known) return false;
    }
    return true;
}

}  // namespace pexadu::testing
