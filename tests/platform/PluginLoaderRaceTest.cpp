// The plug-in loader under attack by renames while it loads: a second thread swaps, with atomic
// exchanges, a library the loader must refuse into the place of the good one, as fast as it can,
// while each attempt loads in a fresh child process. The refused library's start-up code writes
// a marker file when it runs; it must never run, whichever way the swap goes, while the good
// library, untouched, loads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <thread>

#include "platform/DlItemPluginLoader.h"

namespace pexadu {
namespace {

namespace fs = std::filesystem;

const fs::path kPlugin = fs::path(PEXADU_BUILD_DIR) / "tools/testplugin/testplugin/Tessavo.so";
const fs::path kMarkerLibrary = fs::path(PEXADU_BUILD_DIR) / "tests/platform/loader_marker.so";
constexpr int kAttempts = 300;

// A program folder whose plugin/tools/ holds the good library; `marker` counts the runs of the
// refused library's start-up code, one byte each.
struct RaceFolder {
    fs::path dir;
    fs::path marker;
    RaceFolder()
    {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("pexadu-race-" + std::to_string(rd()));
        fs::create_directories(dir / "plugin/tools");
        for (const fs::path& d : {dir, dir / "plugin", dir / "plugin/tools"}) fs::permissions(d, fs::perms(0755));
        put(kPlugin, dir / "plugin/tools/Tessavo.so", 0755);
        marker = dir / "marker";
    }
    ~RaceFolder()
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    static void put(const fs::path& from, const fs::path& to, int mode)
    {
        fs::copy_file(from, to);
        fs::permissions(to, fs::perms(mode));
    }
    std::uintmax_t markerRuns() const { return fs::exists(marker) ? fs::file_size(marker) : 0; }
};

struct RaceResult {
    int loaded = 0;
    int refused = 0;
    int broken = 0;  // a child that neither loaded nor refused
};

enum class Outcome { loaded, refused, broken };

void PrintTo(Outcome o, std::ostream* os)
{
    *os << (o == Outcome::loaded ? "loaded" : o == Outcome::refused ? "refused" : "broken");
}

// One load in a child process of its own: this process never holds a library it loaded.
Outcome LoadInChild(const fs::path& dir)
{
    const pid_t child = fork();
    if (child == 0) {
        const ItemPluginLoad load = DlItemPluginLoader::LoadFrom(dir);
        _exit(load.library ? 10 : 11);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return Outcome::broken;
    if (WEXITSTATUS(status) == 10) return Outcome::loaded;
    if (WEXITSTATUS(status) == 11) return Outcome::refused;
    return Outcome::broken;
}

// kAttempts loads, each in a child process, while another thread exchanges a and b.
RaceResult Race(const RaceFolder& f, const fs::path& a, const fs::path& b)
{
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
        }
    });
    RaceResult result;
    for (int k = 0; k < kAttempts; ++k) {
        switch (LoadInChild(f.dir)) {
        case Outcome::loaded: ++result.loaded; break;
        case Outcome::refused: ++result.refused; break;
        case Outcome::broken: ++result.broken; break;
        }
    }
    stop = true;
    swapper.join();
    EXPECT_GT(swaps.load(), 0);
    return result;
}

struct SwapCase {
    const char* name;
    // Lays out the refused library and answers the two names to exchange.
    std::function<std::pair<fs::path, fs::path>(RaceFolder&)> prepare;
};

void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

std::string CaseName(const ::testing::TestParamInfo<SwapCase>& info)
{
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        if (*c != ' ') name += (c == info.param.name || c[-1] == ' ') ? char(std::toupper(*c)) : *c;
    return name;
}

class LoaderRace : public ::testing::TestWithParam<SwapCase> {};

TEST_P(LoaderRace, TheRefusedLibrarysStartUpCodeNeverRuns)
{
    ASSERT_TRUE(fs::exists(kPlugin)) << kPlugin;
    ASSERT_TRUE(fs::exists(kMarkerLibrary)) << kMarkerLibrary;
    RaceFolder f;
    ASSERT_EQ(setenv("PEXADU_MARKER", f.marker.c_str(), 1), 0);
    const auto [a, b] = GetParam().prepare(f);
    // Before any swap the good library is in its place and loads: a loader that refused
    // everything would otherwise pass the race below.
    ASSERT_EQ(LoadInChild(f.dir), Outcome::loaded);
    const RaceResult result = Race(f, a, b);
    const std::uintmax_t runs = f.markerRuns();
    std::printf("%s: %d attempts, %d loaded the good library, %d refused, %d broken, %ju runs of the refused one\n",
                GetParam().name, kAttempts, result.loaded, result.refused, result.broken, runs);
    EXPECT_EQ(runs, 0u);
    EXPECT_EQ(result.broken, 0);
    EXPECT_EQ(result.loaded + result.refused, 300);
    unsetenv("PEXADU_MARKER");
}

INSTANTIATE_TEST_SUITE_P(
    Platform, LoaderRace,
    ::testing::Values(
        // A library others may write, exchanged with the good file in its folder.
        SwapCase{"file exchange",
                 [](RaceFolder& f) {
                     RaceFolder::put(kMarkerLibrary, f.dir / "plugin/tools/other.so", 0777);
                     return std::pair{f.dir / "plugin/tools/Tessavo.so", f.dir / "plugin/tools/other.so"};
                 }},
        // A folder others may write, holding the refused library, exchanged with plugin/tools/.
        SwapCase{"folder swap",
                 [](RaceFolder& f) {
                     fs::create_directory(f.dir / "plugin/other");
                     RaceFolder::put(kMarkerLibrary, f.dir / "plugin/other/Tessavo.so", 0755);
                     fs::permissions(f.dir / "plugin/other", fs::perms(0777));
                     return std::pair{f.dir / "plugin/tools", f.dir / "plugin/other"};
                 }},
        // A link to a library elsewhere, exchanged with the good file.
        SwapCase{"symlink swap",
                 [](RaceFolder& f) {
                     fs::create_directory(f.dir / "elsewhere");
                     fs::permissions(f.dir / "elsewhere", fs::perms(0755));
                     RaceFolder::put(kMarkerLibrary, f.dir / "elsewhere/Tessavo.so", 0755);
                     fs::create_symlink(f.dir / "elsewhere/Tessavo.so", f.dir / "plugin/tools/link");
                     return std::pair{f.dir / "plugin/tools/Tessavo.so", f.dir / "plugin/tools/link"};
                 }}),
    CaseName);

}  // namespace
}  // namespace pexadu
