// A target of the replay driver's own (ReplayMain.cpp), for fuzz/replay-bounds: inputs that cost
// what the input says, in the process's CPU time and resident memory, so that each bound of the
// driver, and its watch that stops an input while it runs, can be seen at work on a known cost.
// No real target has an input that never returns: that is what the watch is for.
// Input: one line of words.
//   cpu MS         spends MS milliseconds of CPU time, then returns
//   grow MIB       touches MIB MiB, one at a time with 2 ms of CPU time after each, then returns
//   grow MIB stay  the same, then never returns
//   forever        never returns
// Anything else returns at once.
#include <time.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace {

// What an input may ask for: a run of a few seconds and a few hundred MiB at most, whatever it says.
constexpr long kMaxMilliseconds = 10'000;
constexpr long kMaxMib = 256;
constexpr std::size_t kPageBytes = 4096;

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// CPU time, not wall time: a busy machine stretches the run, not what it costs the process.
void Spend(double seconds)
{
    const double end = CpuSeconds() + seconds;
    while (CpuSeconds() < end) {
    }
}

[[noreturn]] void Forever()
{
    volatile unsigned long spins = 0;
    for (;;) spins = spins + 1;
}

// The next word of the line, which it drops from it.
std::string_view Word(std::string_view& line)
{
    const std::size_t start = line.find_first_not_of(" \n");
    if (start == std::string_view::npos) return line = {};
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find_first_of(" \n"), line.size());
    const std::string_view word = line.substr(0, end);
    line.remove_prefix(end);
    return word;
}

// A number of the line within 0..most; -1 when the word is none.
long Number(std::string_view& line, long most)
{
    const std::string_view word = Word(line);
    long value = -1;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || value < 0 || value > most) return -1;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::string_view command = Word(line);
    if (command == "forever") Forever();
    if (command == "cpu") {
        const long milliseconds = Number(line, kMaxMilliseconds);
        if (milliseconds > 0) Spend(double(milliseconds) / 1000);
    }
    if (command == "grow") {
        const long mib = Number(line, kMaxMib);
        if (mib <= 0) return 0;
        const bool stay = Word(line) == "stay";
        const std::size_t bytes = std::size_t(mib) << 20;
        auto* memory = static_cast<volatile char*>(std::malloc(bytes));
        if (!memory) return 0;
        // A page at a time, so that each MiB is resident as it is counted; the CPU time between
        // keeps the growth to 25 MiB between two of the watch's looks.
        for (std::size_t at = 0; at < bytes; at += kPageBytes) {
            memory[at] = 1;
            if ((at + kPageBytes) % (std::size_t(1) << 20) == 0) Spend(0.002);
        }
        if (stay) Forever();
        std::free(const_cast<char*>(memory));
    }
    return 0;
}
