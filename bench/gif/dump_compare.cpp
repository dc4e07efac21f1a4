// dump_compare GIFDUMP GIFLIB_DUMP FILE...: runs tools/gifdump and the giflib program that writes the
// same PAM files as whole processes, in turns, on each file, and prints per file the medians of the
// CPU time (user + system), the minor page faults and the peak resident memory of each, and
// gifdump's CPU and memory as ratios of giflib's. Every figure comes from the same run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Cost {
    double cpuMs = 0;
    long faults = 0;
    long maxRssKb = 0;
};

bool runOnce(const std::string& program, const std::string& file, const std::string& outDir, Cost& cost)
{
    std::filesystem::remove_all(outDir);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()),
                            const_cast<char*>(outDir.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    cost.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    cost.faults = usage.ru_minflt;
    cost.maxRssKb = usage.ru_maxrss;
    return true;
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
    std::printf("%-24s %10s %10s %7s %9s %9s %9s %9s %7s\n", "file", "gifdump ms", "giflib ms", "cpu x", "faults",
                "faults", "rss kB", "rss kB", "rss x");
    bool allOk = true;
    for (int i = 3; i < argc; ++i) {
        const std::string file = argv[i];
        std::vector<double> cpuA, cpuB;
        std::vector<long> faultA, faultB, rssA, rssB;
        bool ok = true;
        for (int r = 0; r < rounds && ok; ++r) {
            Cost a, b;
            // In turns, so that both see the same load of the machine.
            ok = runOnce(ours, file, scratch + "-a", a) && runOnce(theirs, file, scratch + "-b", b);
            cpuA.push_back(a.cpuMs), cpuB.push_back(b.cpuMs);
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
        std::printf("%-24s %10.2f %10.2f %7.2f %9ld %9ld %9ld %9ld %7.2f\n", name.c_str(), ca, cb, cb > 0 ? ca / cb : 0.0,
                    median(faultA), median(faultB), ra, rb, rb > 0 ? static_cast<double>(ra) / rb : 0.0);
    }
    std::filesystem::remove_all(scratch + "-a");
    std::filesystem::remove_all(scratch + "-b");
    return allOk ? 0 : 1;
}
