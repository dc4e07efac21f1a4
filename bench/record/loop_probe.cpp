// loop_probe CAPTION: how long a window's event loop goes without servicing an event. Sends the
// window a message it does not handle (WM_USER + 0x3ff0, answered once its handler has returned)
// about once a millisecond, over the lobby link of $XDG_RUNTIME_DIR, and prints each stretch of
// more than 2 ms between two answers (an idle window answers every 1.1 ms or so): "gap FROM TO"
// in milliseconds on the monotonic clock. Prints "answered" at the first answer. Runs until it
// is killed.
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "platform/UnixLobbyLink.h"

namespace {

double NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: loop_probe CAPTION\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    pexadu::UnixLobbyLink link;
    const pexadu::WindowMessage ping{0x400 + 0x3ff0, 0, 0};
    double last = 0;
    for (;;) {
        if (!link.send(argv[1], ping)) {
            ::usleep(1000);
            continue;
        }
        const double now = NowMs();
        if (last == 0) std::printf("answered\n");
        else if (now - last > 2) std::printf("gap %.3f %.3f\n", last, now);
        last = now;
        ::usleep(1000);
    }
}
