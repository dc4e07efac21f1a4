// Whole hands on the virtual clock against the development server's own rules, over many seeded
// schedules. PEXADU_SCHEDULES=first:count runs another range of seeds (scripts/schedules), and
// PEXADU_SCHEDULE_KINDS=repeat,passover,... the out-of-order frames named ("all", "none").
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ScheduleOracle.h"

namespace pexadu::testing {
namespace {

// Runs consecutive seeds through RunSchedule, adds up what each run reports and records a failure
// for a run that is not ok. The test hands RunRange its default seeds and kinds, and SeedRange and
// Kinds let the environment replace them before the first seed runs. The totals are printed
// whether or not a seed failed, so the log shows how often the runs reached each situation.
struct Range {
    std::uint32_t first;
    std::uint32_t count;
};

Range SeedRange(std::uint32_t first, std::uint32_t count)
{
    if (const char* env = std::getenv("PEXADU_SCHEDULES")) {
        const std::string text = env;
        const std::size_t colon = text.find(':');
        // Text without a colon leaves both defaults as they are, while "5:20" runs seeds 5 to 24.
        // stoul throws on a part that does not start with a number.
        if (colon != std::string::npos) {
            first = std::uint32_t(std::stoul(text.substr(0, colon)));
            count = std::uint32_t(std::stoul(text.substr(colon + 1)));
        }
    }
    return {first, count};
}

unsigned Kinds(unsigned kinds)
{
    if (const char* env = std::getenv("PEXADU_SCHEDULE_KINDS")) {
        unsigned parsed = 0;
        if (ParseKinds(env, parsed)) return parsed;
        // This failure is not fatal: the test counts as failed, yet the seeds still run, with the
        // caller's kinds.
        ADD_FAILURE() << "PEXADU_SCHEDULE_KINDS: unknown kind in '" << env << "'";
    }
    return kinds;
}

void RunRange(std::uint32_t first, std::uint32_t count, unsigned kinds)
{
    const Range range = SeedRange(first, count);
    kinds = Kinds(kinds);
    long frames = 0, actions = 0, forced = 0, late = 0, namings = 0, deals = 0, settled = 0, readies = 0, reconnects = 0, again = 0,
         longHands = 0, otherDeals = 0;
    int failures = 0;
    for (std::uint32_t seed = range.first; seed < range.first + range.count; ++seed) {
        const ScheduleResult r = RunSchedule(seed, kinds);
        frames += r.frames;
        actions += r.actions;
        forced += r.forced;
        late += r.late;
        namings += r.namingsInMove;
        deals += r.dealsInMove;
        settled += r.settled;
        readies += r.readies;
        reconnects += r.reconnects;
        again += r.sentAgain;
        longHands += r.longHands;
        otherDeals += r.otherDeals;
        if (!r.ok) {
            ADD_FAILURE() << r.failure;
            // The third failing seed ends the loop, which keeps the log short when one fault hits
            // many seeds. The totals then cover only the seeds run so far.
            if (++failures >= 3) break;
        }
    }
    std::printf("schedules %u..%u (%s): %ld frames dispatched, %ld actions taken, %ld acts for the player, %ld late actions "
                "dropped, %ld namings and %ld deals inside a card move, %ld hands settled, %ld readies, %ld reconnects with %ld frames "
                "sent again, %ld hands past 300 events, %ld other seats' deals\n",
                range.first, range.first + range.count - 1, KindsText(kinds).c_str(), frames, actions, forced, late, namings, deals, settled,
                readies, reconnects, again, longHands, otherDeals);
}

TEST(Schedules, EveryFrameLeavesTheTableAsTheServerHoldsIt)
{
    RunRange(1, 500, kEveryKind);
}

}  // namespace
}  // namespace pexadu::testing
