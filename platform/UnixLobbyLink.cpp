#include "platform/UnixLobbyLink.h"

#include <QMetaObject>
#include <QString>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace pexadu {
namespace {

enum Kind : std::uint32_t { KindPost = 1, KindSend = 2, KindAnswer = 3 };
// Messages handled for our own window while a send waits; bounds the wait's work.
constexpr int kMessagesPerPoll = 64;

struct Datagram {
    std::uint32_t kind, msg, wParam, lParam;
};

bool FillAddress(const std::filesystem::path& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

int NewSocket()
{
    return ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

int BindTo(const sockaddr_un& address)
{
    const int fd = NewSocket();
    if (fd < 0) return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    ::chmod(address.sun_path, 0600);
    return fd;
}

// The folder's lock, held while it lives: a registration's look at a name and its bind, and an
// unregistration's look and unlink, run one at a time across every process of the user, so that
// two of them never both take a stale endpoint for theirs to replace. It is only tried, a
// millisecond apart, and never waited for: a process of the user stopped while it holds the lock
// would hold up the window's start and its close, and a signal's end, for as long as it stays
// stopped. Only system calls, as the end hook uses it too.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder, int triesAtMost = UnixLobbyLink::kLockTries) noexcept
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
    {
        if (fd_ < 0) return;
        for (int tries = 1;; ++tries) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
            if (errno != EWOULDBLOCK && errno != EINTR) break;
            if (tries >= triesAtMost) {
                busy_ = true;
                break;
            }
            const timespec pause{0, 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
        ::close(fd_);
        fd_ = -1;
    }
    ~FolderLock()
    {
        if (fd_ >= 0) ::close(fd_);  // and the lock with it
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const noexcept { return fd_ >= 0; }
    // Not held because someone else held it through every try.
    bool busy() const noexcept { return busy_; }

private:
    int fd_;
    bool busy_ = false;
};

enum class Holder {
    Nobody,   // no endpoint of that name
    Live,     // a window is bound to it
    Stale,    // left by a process that died: nobody is bound to it
    Unknown,  // cannot tell; left alone
};

// What a file that is no socket is, for the line that says why a name is left alone.
const char* KindOf(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG: return "a plain file";
    case S_IFDIR: return "a folder";
    case S_IFLNK: return "a symbolic link";
    case S_IFIFO: return "a pipe";
    case S_IFCHR:
    case S_IFBLK: return "a device";
    default: return "a file of another kind";
    }
}

// For Holder::Unknown, what stands at the name goes to what.
Holder HolderOf(const sockaddr_un& address, std::string& what)
{
    const auto unknown = [&what](std::string text) {
        what = std::move(text);
        return Holder::Unknown;
    };
    struct stat info;
    if (::lstat(address.sun_path, &info) != 0) {
        if (errno == ENOENT) return Holder::Nobody;
        return unknown(std::string("cannot be looked at (") + std::strerror(errno) + ")");
    }
    // A connect refuses a file, a pipe or a link to a dead socket as it refuses a dead socket: none
    // of them is an endpoint we left, and whoever put it there keeps it.
    if (!S_ISSOCK(info.st_mode)) return unknown(KindOf(info.st_mode));
    const int fd = NewSocket();
    if (fd < 0) return unknown(std::string("a socket that cannot be tried (") + std::strerror(errno) + ")");
    const int connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::close(fd);
    if (connected == 0) return Holder::Live;
    // Only a refusal says nobody is bound to it; any other failure (a socket we may not write to,
    // one of another kind) is a name someone else may still use.
    if (error == ECONNREFUSED) return Holder::Stale;
    return unknown(std::string("a socket a connect to fails (") + std::strerror(error) + ")");
}

}  // namespace

std::filesystem::path UnixLobbyLink::DefaultFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::filesystem::path(runtime) / "pexadu";
    return std::filesystem::path("/tmp") / ("pexadu-" + std::to_string(::getuid()));
}

std::optional<std::filesystem::path> UnixLobbyLink::PrivateFolder(const std::filesystem::path& folder,
                                                                  std::string* why)
{
    const auto refused = [why](std::string reason) -> std::optional<std::filesystem::path> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    const std::string path = folder.string();
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return refused(std::string("cannot be made: ") + std::strerror(errno));
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return refused(std::string("cannot be read: ") + std::strerror(errno));
    // Another user's folder, a link, or one others can enter would let them send us requests.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
        return refused("is not private");
    return folder;
}

std::string UnixLobbyLink::EndpointName(const std::string& caption)
{
    const QByteArray lower = QString::fromStdString(caption).toLower().toUtf8();
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (char c : lower) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char name[32];
    std::snprintf(name, sizeof name, "w-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

UnixLobbyLink::UnixLobbyLink(std::filesystem::path folder) : folder_(std::move(folder))
{
    std::string why;
    folderUsable_ = PrivateFolder(folder_, &why).has_value();
    if (!folderUsable_) std::fprintf(stderr, "lobby link: the folder %s %s; refused\n", folder_.c_str(), why.c_str());
}

UnixLobbyLink::~UnixLobbyLink()
{
    unregisterWindow();
}

Registration UnixLobbyLink::registerWindow(const std::string& caption,
                                           std::function<void(const WindowMessage&)> handler)
{
    unregisterWindow();
    if (!folderUsable_) return {};
    const auto endpoint = folder_ / EndpointName(caption);
    sockaddr_un address;
    if (!FillAddress(endpoint, address)) return {};
    {
        // Once refused for the lock, the window is registered again from the loop, once a
        // second: there one try, as a hundred a millisecond apart would stop the table for a
        // tenth of a second every second while a stopped process holds the lock.
        const FolderLock lock(folder_, saidLockBusy_ ? 1 : kLockTries);
        if (!lock.held()) {
            if (!lock.busy()) return {};
            if (!saidLockBusy_)
                std::fprintf(stderr, "lobby link: the folder's lock is held elsewhere; the window is not registered\n");
            saidLockBusy_ = true;
            return {false, true};
        }
        std::string what;
        switch (HolderOf(address, what)) {
        case Holder::Live:
            // Taking the name over would take that window's messages: a second lobby of the same
            // caption would make the first one's table leave.
            std::fprintf(stderr, "lobby link: a window of that caption is running; not taken over\n");
            return {};
        case Holder::Unknown:
            std::fprintf(stderr, "lobby link: the window's name %s is %s; left as it is, the window is not registered\n",
                         address.sun_path, what.c_str());
            return {};
        case Holder::Stale:
            if (::unlink(address.sun_path) != 0) return {};
            break;
        case Holder::Nobody:
            break;
        }
        fd_ = BindTo(address);
        if (fd_ < 0) return {};
        struct stat info;
        if (::lstat(address.sun_path, &info) != 0) {
            ::close(fd_);
            fd_ = -1;
            return {};
        }
        endpoint_ = endpoint;
        endpointId_ = {info.st_dev, info.st_ino};
    }
    saidLockBusy_ = false;
    handler_ = std::move(handler);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { receiveAll(false); });
    return {true, false};
}

void UnixLobbyLink::unregisterWindow()
{
    notifier_.reset();
    if (fd_ >= 0) {
        // The name is removed only while it is still this window's: one that took it over after
        // ours was removed (a stale reclaim, or by hand) keeps it.
        const FolderLock lock(folder_);
        if (lock.held() && nameStillOurs()) ::unlink(endpoint_.c_str());
        if (lock.busy()) {
            std::fprintf(stderr, "lobby link: the folder's lock is held elsewhere; the window's endpoint is left for "
                                 "the next registration of its caption to reclaim\n");
        }
        ::close(fd_);
        fd_ = -1;
    }
    handler_ = nullptr;
    held_.clear();
}

bool UnixLobbyLink::nameStillOurs() const noexcept
{
    struct stat info;
    return ::lstat(endpoint_.c_str(), &info) == 0 && info.st_dev == endpointId_.first &&
           info.st_ino == endpointId_.second;
}

void UnixLobbyLink::dropWindowAtEnd() noexcept
{
    if (fd_ < 0) return;
    const FolderLock lock(folder_);
    if (lock.held() && nameStillOurs()) ::unlink(endpoint_.c_str());
    // The socket goes with the process.
}

void UnixLobbyLink::receiveAll(bool insideSend)
{
    if (!insideSend) handleHeld();
    for (int i = 0; i < kMessagesPerPoll && fd_ >= 0; ++i) {
        Datagram d;
        sockaddr_un from;
        socklen_t fromLength = sizeof from;
        const ssize_t got = ::recvfrom(fd_, &d, sizeof d, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0) return;
        if (got != static_cast<ssize_t>(sizeof d) || (d.kind != KindPost && d.kind != KindSend)) continue;
        const WindowMessage message{d.msg, d.wParam, d.lParam};
        if (d.kind == KindPost && insideSend) {
            held_.push_back(message);
            continue;
        }
        auto handler = handler_;  // the handler may unregister the window
        if (handler) handler(message);
        if (d.kind == KindSend && fd_ >= 0 && fromLength > sizeof(sa_family_t)) {
            const Datagram answer{KindAnswer, d.msg, 0, 0};
            ::sendto(fd_, &answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&from), fromLength);
        }
    }
}

void UnixLobbyLink::handleHeld()
{
    while (!held_.empty() && handler_) {
        const WindowMessage message = held_.front();
        held_.pop_front();
        auto handler = handler_;
        handler(message);
    }
}

bool UnixLobbyLink::windowExists(const std::string& caption)
{
    if (!folderUsable_) return false;
    sockaddr_un address;
    if (!FillAddress(folder_ / EndpointName(caption), address)) return false;
    const int fd = NewSocket();
    if (fd < 0) return false;
    const bool there = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return there;
}

bool UnixLobbyLink::post(const std::string& caption, const WindowMessage& message)
{
    return deliver(caption, message, false);
}

bool UnixLobbyLink::send(const std::string& caption, const WindowMessage& message)
{
    return deliver(caption, message, true);
}

bool UnixLobbyLink::deliver(const std::string& caption, const WindowMessage& message, bool waitForAnswer)
{
    if (!folderUsable_) return false;
    sockaddr_un target;
    if (!FillAddress(folder_ / EndpointName(caption), target)) return false;
    const Datagram d{waitForAnswer ? KindSend : KindPost, message.msg, message.wParam, message.lParam};

    if (!waitForAnswer) {
        const int fd = NewSocket();
        if (fd < 0) return false;
        const bool sent = ::sendto(fd, &d, sizeof d, 0, reinterpret_cast<sockaddr*>(&target), sizeof target) ==
                          static_cast<ssize_t>(sizeof d);
        ::close(fd);
        return sent;
    }

    const auto replyPath = folder_ / ("r-" + std::to_string(::getpid()) + "-" + std::to_string(++replyCounter_));
    sockaddr_un reply;
    if (!FillAddress(replyPath, reply)) return false;
    ::unlink(reply.sun_path);  // a leftover of a process of the same number that died
    const int fd = BindTo(reply);
    if (fd < 0) return false;
    bool answered = false;
    if (::sendto(fd, &d, sizeof d, 0, reinterpret_cast<sockaddr*>(&target), sizeof target) ==
        static_cast<ssize_t>(sizeof d)) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerLimitMs);
        while (!answered) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd fds[2] = {{fd, POLLIN, 0}, {fd_, POLLIN, 0}};
            const int ready = ::poll(fds, fd_ >= 0 ? 2 : 1, static_cast<int>(left.count()));
            if (ready < 0 && errno != EINTR) break;
            if (fd_ >= 0 && (fds[1].revents & POLLIN)) receiveAll(true);  // sent to us meanwhile
            if (fds[0].revents & POLLIN) {
                Datagram answer;
                answered = ::recv(fd, &answer, sizeof answer, 0) == static_cast<ssize_t>(sizeof answer) &&
                           answer.kind == KindAnswer;
            }
        }
    }
    ::close(fd);
    ::unlink(replyPath.c_str());
    // Posts held during the wait run from the loop, after the caller of send has gone on.
    // The notifier is the context: when the window goes, the queued call goes with it.
    if (!held_.empty() && notifier_) {
        QMetaObject::invokeMethod(notifier_.get(), [this] { handleHeld(); }, Qt::QueuedConnection);
    }
    return answered;
}

}  // namespace pexadu
