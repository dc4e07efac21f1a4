// A library that is never to be loaded: its start-up code appends one byte to the file named by
// PEXADU_MARKER, so a test sees every time it ran. It has no plug-in entry point.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void Mark()
{
    const char* path = std::getenv("PEXADU_MARKER");
    if (!path) return;
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (write(fd, "x", 1) != 1) {
    }
    close(fd);
}

}  // namespace
