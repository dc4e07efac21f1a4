// A main() for a libFuzzer target without libFuzzer: runs the target once on each input named on
// the command line (a file, or every file of a folder), all of them in sorted order, so that any
// compiler builds the target and a test can replay a kept corpus under the sanitizers.
//   dispatcher_replay [--cpu-seconds=S] [--rss-growth-mb=M] fuzz/dispatcher/corpus [more...]
// Prints each input before it runs (the last name before a sanitizer report is the culprit), and
// at the end the count, the input that took the most CPU time and how far the peak resident size
// grew. Fails when an argument is neither file nor folder, a file cannot be read, or nothing ran
// (a corpus that went missing must not pass as a clean run), and when an input costs too much:
//
// - more than S seconds of the process's CPU time (default 10). CPU time, not wall time, so that
//   a busy machine does not fail an input; no input of the kept corpora takes more than about a
//   second of it under AddressSanitizer, even with every core of the machine busy, while the
//   costly shapes known so far (a cell padded by forty million pixels, a parse whose work grows
//   with the square of the page) take minutes.
// - a peak resident size more than M MiB above the one before the first input (default 512).
//   The peak, so that a spike between two looks is seen too. Well above what an ordinary input
//   keeps (a page's working set, fonts loaded once, AddressSanitizer's quarantine of freed
//   memory, held to 64 MiB here), below the hundreds of megabytes that a costly picture or an
//   unbounded buffer takes.
// A watch on the CPU clock looks at both every 50 ms of CPU time while an input runs, and ends the
// process at once with the input's name and the bound it broke: an input that would run for
// minutes, never return or take the machine's memory stops there.
#include <signal.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Optional in a target, as under libFuzzer: weak, so a target without one still links.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

// AddressSanitizer keeps up to 256 MiB of freed memory resident by default, which would be half
// the memory bound; ASAN_OPTIONS still overrides this.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=64"; }

namespace {

namespace fs = std::filesystem;

constexpr double kDefaultCpuSeconds = 10;
constexpr long kDefaultRssGrowthMb = 512;
// How often the watch looks, in CPU time.
constexpr long kWatchNanoseconds = 50'000'000;

struct Usage {
    double cpuSeconds;
    long peakKib;
};

Usage Now()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return Usage{seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss};
}

// What the watch's signal handler reads: it can reach nothing but static storage, so this one
// record is the file's own, written only while the watch is off.
struct Watch {
    double cpuSeconds = kDefaultCpuSeconds;
    long rssGrowthKib = kDefaultRssGrowthMb * 1024;
    long basePeakKib = 0;
    double inputCpuStart = 0;
    // What the handler says of the input running, ready before it runs: the handler may not format.
    char slow[4352] = {};
    char big[4352] = {};
} watch;

void Say(const char* text) { [[maybe_unused]] const auto n = write(STDERR_FILENO, text, std::strlen(text)); }

void OnWatch(int)
{
    const Usage usage = Now();
    const bool slow = usage.cpuSeconds - watch.inputCpuStart > watch.cpuSeconds;
    const bool big = usage.peakKib - watch.basePeakKib > watch.rssGrowthKib;
    if (!slow && !big) return;
    Say(slow ? watch.slow : watch.big);
    _exit(1);
}

class Watchdog {
public:
    Watchdog()
    {
        struct sigaction action{};
        action.sa_handler = OnWatch;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGXCPU, &action, nullptr);
        sigevent event{};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = SIGXCPU;
        armed_ = timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer_) == 0;
        if (!armed_) std::fprintf(stderr, "replay: no CPU clock watch; the bounds are checked after each input\n");
    }
    ~Watchdog()
    {
        if (armed_) timer_delete(timer_);
    }
    void set(bool on)
    {
        if (!armed_) return;
        itimerspec period{};
        if (on) period.it_value.tv_nsec = period.it_interval.tv_nsec = kWatchNanoseconds;
        timer_settime(timer_, 0, &period, nullptr);
    }

private:
    timer_t timer_{};
    bool armed_ = false;
};

// The inputs an argument names: the file itself, or the regular files directly in the folder.
bool Collect(const char* argument, std::vector<fs::path>& inputs)
{
    const fs::path named(argument);
    std::error_code error;
    if (fs::is_regular_file(named, error)) {
        inputs.push_back(named);
        return true;
    }
    if (!fs::is_directory(named, error)) {
        std::fprintf(stderr, "replay: %s is neither a file nor a folder\n", argument);
        return false;
    }
    fs::directory_iterator it(named, error), end;
    for (; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error)) inputs.push_back(it->path());
    }
    if (error) {
        std::fprintf(stderr, "replay: cannot list %s: %s\n", argument, error.message().c_str());
        return false;
    }
    return true;
}

// A bound given as --name=value; false when the argument is not that option.
bool Option(std::string_view argument, std::string_view name, double& value, bool& ok)
{
    if (argument.substr(0, name.size()) != name || argument.size() <= name.size() || argument[name.size()] != '=')
        return false;
    const std::string text(argument.substr(name.size() + 1));
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !(value > 0) || value > 1e6) {
        std::fprintf(stderr, "replay: %s needs a positive number\n", std::string(name).c_str());
        ok = false;
    }
    return true;
}

struct Cost {
    double cpuSeconds = 0;
    fs::path input;
};

bool Run(const fs::path& input, Watchdog& watchdog, Cost& most)
{
    // A buffer of exactly the input's size, never null (as libFuzzer gives): AddressSanitizer
    // reports a read one byte past it, even for an empty input.
    std::error_code error;
    const std::uintmax_t size = fs::file_size(input, error);
    std::ifstream in(input, std::ios::binary);
    if (error || !in) {
        std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
        return false;
    }
    const std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[size]);
    in.read(reinterpret_cast<char*>(data.get()), static_cast<std::streamsize>(size));
    if (static_cast<std::uintmax_t>(in.gcount()) != size) {
        std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
        return false;
    }
    std::fprintf(stderr, "Running: %s (%ju bytes)\n", input.c_str(), size);
    std::snprintf(watch.slow, sizeof watch.slow,
                  "replay: %s took more CPU time than the bound of %g s (--cpu-seconds), stopped while it ran\n",
                  input.c_str(), watch.cpuSeconds);
    std::snprintf(watch.big, sizeof watch.big,
                  "replay: %s grew the peak resident size past the bound of %g MiB (--rss-growth-mb), stopped while "
                  "it ran\n",
                  input.c_str(), double(watch.rssGrowthKib) / 1024);
    watch.inputCpuStart = Now().cpuSeconds;
    watchdog.set(true);
    LLVMFuzzerTestOneInput(data.get(), static_cast<std::size_t>(size));
    watchdog.set(false);
    const Usage after = Now();
    const double cpu = after.cpuSeconds - watch.inputCpuStart;
    if (cpu >= most.cpuSeconds) most = Cost{cpu, input};
    if (cpu > watch.cpuSeconds) {
        std::fprintf(stderr, "replay: %s took %.2f s of CPU time, more than the bound of %g s\n", input.c_str(), cpu,
                     watch.cpuSeconds);
        return false;
    }
    if (after.peakKib - watch.basePeakKib > watch.rssGrowthKib) {
        std::fprintf(stderr, "replay: %s grew the peak resident size by %ld MiB, more than the bound of %ld MiB\n",
                     input.c_str(), (after.peakKib - watch.basePeakKib) / 1024, watch.rssGrowthKib / 1024);
        _exit(1);  // every later input would be charged with this one's peak
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest{argv[0]};
    std::vector<fs::path> inputs;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        double value = 0;
        if (Option(argv[i], "--cpu-seconds", value, ok)) {
            watch.cpuSeconds = value;
        } else if (Option(argv[i], "--rss-growth-mb", value, ok)) {
            watch.rssGrowthKib = long(value * 1024);
        } else {
            rest.push_back(argv[i]);
            ok = Collect(argv[i], inputs) && ok;
        }
    }
    if (rest.size() < 2) {
        std::fprintf(stderr, "usage: %s [--cpu-seconds=S] [--rss-growth-mb=M] FILE-OR-FOLDER...\n", argv[0]);
        return 2;
    }
    std::sort(inputs.begin(), inputs.end());

    int restCount = int(rest.size());
    rest.push_back(nullptr);
    char** restArgv = rest.data();
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&restCount, &restArgv);
    Watchdog watchdog;
    watch.basePeakKib = Now().peakKib;
    std::size_t ran = 0;
    Cost most;
    for (const fs::path& input : inputs) {
        if (Run(input, watchdog, most)) ++ran;
        else ok = false;
    }
    std::fprintf(stderr, "replay: ran %zu inputs; the most CPU time, %.2f s, took %s; the peak resident size grew by %ld MiB\n",
                 ran, most.cpuSeconds, most.input.c_str(), (Now().peakKib - watch.basePeakKib) / 1024);
    if (ran == 0) std::fprintf(stderr, "replay: no input ran\n");
    return ok && ran > 0 ? 0 : 1;
}
