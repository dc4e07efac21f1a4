#include "platform/FlockSingleInstance.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pexadu {

FlockSingleInstance::~FlockSingleInstance()
{
    if (fd_ >= 0) ::close(fd_);
}

bool FlockSingleInstance::acquire()
{
    if (fd_ >= 0) return true;
    if (folder_.empty()) {
        // No private folder to lock in: refusing is safer than two clients on one account.
        std::fprintf(stderr, "single instance: no private folder for the lock; refused\n");
        return false;
    }
    const std::string path = (folder_ / "client.lock").string();
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return false;
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

}  // namespace pexadu
