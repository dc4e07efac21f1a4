// The bridge on the real test plug-in, loaded by the real loader from the client's program
// folder: a plug-in that lets something other than a status out of a call from the main loop,
// an int or a std::exception, ends as every failing call from the main loop does. One line in
// the log, the plug-in stopped and asked nothing more, the table going on.
#include "ItemFixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/DlItemPluginLoader.h"

namespace pexadu::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kPlugin = fs::path(PEXADU_BUILD_DIR) / "tools/testplugin/testplugin/Tessavo.so";

int Lines(const std::string& log, const std::string& part)
{
    int n = 0;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos) ++n;
    return n;
}

// The fixture's client with the real loader in place of the fake one, and the test plug-in
// where the client looks for it.
struct RealPlugin : ItemFixture {
    DlItemPluginLoader realLoader;

    RealPlugin()
    {
        fs::create_directories(dir / "plugin/tools");
        for (const fs::path& d : {dir, dir / "plugin", dir / "plugin/tools"}) fs::permissions(d, fs::perms(0755));
        fs::copy_file(kPlugin, dir / kItemPluginRelativePath);
        fs::permissions(dir / kItemPluginRelativePath, fs::perms(0755));
        fakes.services.plugins = &realLoader;
    }

    // Seated with the plug-in started; it reads its script when it is made.
    void startWith(const char* scriptText)
    {
        const fs::path file = dir / "plugin.script";
        std::ofstream(file) << scriptText;
        ASSERT_EQ(setenv("PEXADU_TESTPLUGIN_SCRIPT", file.c_str(), 1), 0);
        start();
        unsetenv("PEXADU_TESTPLUGIN_SCRIPT");
    }
};

struct ThrowCase {
    const char* name;
    const char* script;
    std::function<void(RealPlugin&)> arrange;  // before the main loop runs
    const char* thrown;                        // the plug-in's log line of the throw
    int handsShown;                            // results shown once the plug-in has stopped
};

void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.name; }

class MainLoopCallThrows : public RealPlugin, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(MainLoopCallThrows, StopsThePluginLoggedOnceAndTheTableGoesOn)
{
    ASSERT_TRUE(fs::exists(kPlugin)) << kPlugin;
    const ThrowCase& c = GetParam();
    startWith(c.script);
    if (HasFatalFailure()) return;
    if (c.arrange) c.arrange(*this);

    ::testing::internal::CaptureStderr();
    tick(20);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(log, "item plug-in"), 1) << log;
    EXPECT_EQ(Lines(log, "the plug-in is stopped"), 1) << log;
    EXPECT_EQ(Lines(log, std::string("testplugin: ") + c.thrown), 1) << log;
    EXPECT_EQ(Lines(log, "testplugin: InitExit 0"), 1) << log;
    EXPECT_EQ(items().Prop_GameDllState, 0);
    EXPECT_FALSE(items().PluginReady);
    EXPECT_EQ(client.core.HandNumber, c.handsShown);

    // The next hand is dealt and played on without the plug-in, which hears of nothing more.
    ::testing::internal::CaptureStderr();
    feed(DealFrame(1, 1, {{S, 7, 1}, {H, 2, 2}}));
    tick(20);
    const std::string after = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(hand().size(), 2u);
    EXPECT_EQ(Lines(after, "testplugin:"), 0) << after;
    EXPECT_TRUE(client.core.TimerBong->enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Items, MainLoopCallThrows,
    ::testing::Values(
        ThrowCase{"CheckSendBuff throws an int", "throw CheckSendBuff int\n", nullptr, "CheckSendBuff throws int", 0},
        ThrowCase{"CheckSendBuff throws a std::exception", "throw CheckSendBuff exception\n", nullptr,
                  "CheckSendBuff throws exception", 0},
        ThrowCase{"GetSendBuff throws a std::exception", "once Initdll text 道具\nthrow GetSendBuff exception\n",
                  nullptr, "GetSendBuff throws exception", 0},
        // The result held for the end show is shown when the plug-in stops.
        ThrowCase{"GetScoreInfo throws an int while a result is held", "throw GetScoreInfo int\n",
                  [](RealPlugin& t) {
                      t.feed(Frame(46));
                      t.results();
                  },
                  "GetScoreInfo throws int", 1},
        ThrowCase{"InitShowNext after the held result throws a std::exception", "throw InitShowNext exception\n",
                  [](RealPlugin& t) { t.results(); }, "InitShowNext throws exception", 1}),
    [](const ::testing::TestParamInfo<ThrowCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace pexadu::testing
