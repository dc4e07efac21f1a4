// dump_compare GIFDUMP GIFLIB_DUMP FILE...: runs tools/gifdump and the giflib program that writes the
// same PAM files as whole processes on each file, in pairs (gifdump, then giflib, then gifdump
// again, ...), and prints per file the medians of the CPU time (user + system), the minor page
// faults and the peak resident memory of each child (its own, from wait4), and gifdump's CPU as the median of the pairs'
// ratios (with their range) and its memory as a ratio of giflib's. After the first pair the two
// output folders are compared: "same" when both wrote the same files with the same bytes. Every
// figure comes from the same run.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

struct Cost {
    double cpuMs = 0;
    long faults = 0;
    long maxRssKb = 0;
};

// Starts program with args, stdout to /dev/null, and waits for it. The child's own figures come
// from wait4. Its peak resident memory is the larger of its own and that of the memory image it
// was started from (the kernel keeps the image's high-water mark across exec), so the image must
// not be this program's: a vfork-style spawn would hand every child this program's own peak (the
// output folders it read). The child of fork() resets its copied high-water mark to what it holds
// then (a few pages) before the exec.
bool runProgram(const std::vector<std::string>& args, Cost& cost)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        const int refs = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
        if (refs < 0 || ::write(refs, "5", 1) != 1) ::_exit(126);
        ::close(refs);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null < 0 || ::dup2(null, 1) < 0) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    cost.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    cost.faults = usage.ru_minflt;
    cost.maxRssKb = usage.ru_maxrss;
    return true;
}

bool runOnce(const std::string& program, const std::string& file, const std::string& outDir, Cost& cost)
{
    std::filesystem::remove_all(outDir);
    return runProgram({program, file, outDir}, cost);
}

// Each file of a folder by name, with its bytes.
std::map<std::string, std::string> contents(const std::string& dir)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename()] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

template <typename T>
T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: dump_compare GIFDUMP GIFLIB_DUMP FILE...\n");
        return 2;
    }
    const int rounds = std::getenv("DUMP_ROUNDS") ? std::max(1, std::atoi(std::getenv("DUMP_ROUNDS"))) : 21;
    const std::string ours = argv[1], theirs = argv[2];
    const std::string scratch = std::filesystem::temp_directory_path() / ("dump-compare-" + std::to_string(::getpid()));
    // The least a child's peak can read here: a program that does nothing, started the same way.
    Cost floor;
    if (runProgram({"/bin/true"}, floor))
        std::printf("peak memory per child (wait4), started by fork with its high-water mark reset; /bin/true reads %ld kB\n",
                    floor.maxRssKb);
    std::printf("%-24s %10s %10s %15s %9s %9s %9s %9s %7s %6s %s\n", "file", "gifdump ms", "giflib ms",
                "cpu x (pairs)", "faults", "faults", "rss kB", "rss kB", "rss x", "bytes", "files");
    bool allOk = true;
    for (int i = 3; i < argc; ++i) {
        const std::string file = argv[i];
        std::vector<double> cpuA, cpuB, cpuRatio;
        std::vector<long> faultA, faultB, rssA, rssB;
        bool ok = true, same = false;
        std::size_t files = 0;
        for (int r = 0; r < rounds && ok; ++r) {
            Cost a, b;
            // A pair, one right after the other, so that both see the same load of the machine.
            ok = runOnce(ours, file, scratch + "-a", a) && runOnce(theirs, file, scratch + "-b", b);
            if (ok && r == 0) {
                const auto ourFiles = contents(scratch + "-a"), theirFiles = contents(scratch + "-b");
                same = !ourFiles.empty() && ourFiles == theirFiles;
                files = ourFiles.size();
            }
            cpuA.push_back(a.cpuMs), cpuB.push_back(b.cpuMs);
            cpuRatio.push_back(b.cpuMs > 0 ? a.cpuMs / b.cpuMs : 0.0);
            faultA.push_back(a.faults), faultB.push_back(b.faults);
            rssA.push_back(a.maxRssKb), rssB.push_back(b.maxRssKb);
        }
        const std::string name = std::filesystem::path(file).filename();
        if (!ok) {
            std::printf("%-24s failed\n", name.c_str());
            allOk = false;
            continue;
        }
        const double ca = median(cpuA), cb = median(cpuB);
        const long ra = median(rssA), rb = median(rssB);
        char pairs[64];
        std::snprintf(pairs, sizeof pairs, "%.2f (%.2f-%.2f)", median(cpuRatio),
                      *std::min_element(cpuRatio.begin(), cpuRatio.end()), *std::max_element(cpuRatio.begin(), cpuRatio.end()));
        std::printf("%-24s %10.2f %10.2f %15s %9ld %9ld %9ld %9ld %7.2f %6s %zu\n", name.c_str(), ca, cb, pairs,
                    median(faultA), median(faultB), ra, rb, rb > 0 ? static_cast<double>(ra) / rb : 0.0,
                    same ? "same" : "DIFFER", files);
        if (!same) allOk = false;
    }
    std::filesystem::remove_all(scratch + "-a");
    std::filesystem::remove_all(scratch + "-b");
    return allOk ? 0 : 1;
}
