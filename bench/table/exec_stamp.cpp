// The table benchmark's stand-in for the client as the lobby starts it: notes the moment of exec
// and its process id in $PEXADU_BENCH_STAMP, then becomes $PEXADU_BENCH_EXEC with the same
// arguments, so that the benchmark knows exactly when the client's exec came.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    (void)argc;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* stamp = std::getenv("PEXADU_BENCH_STAMP");
    const char* program = std::getenv("PEXADU_BENCH_EXEC");
    if (!stamp || !program) return 127;
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%lld %ld\n",
                                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, static_cast<long>(getpid()));
    const int fd = open(stamp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, text, static_cast<std::size_t>(n)) != n || close(fd) != 0) return 127;
    argv[0] = const_cast<char*>(program);
    execv(program, argv);
    return 127;
}
