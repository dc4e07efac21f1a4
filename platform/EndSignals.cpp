#include "platform/EndSignals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/ExitProgramEnd.h"

namespace pexadu {
namespace {

// The signals that ask the program to end, and the count of them that ends it at once.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP};
constexpr int kAtOnce = 3;

// What the handler reaches, the process's only copy (a handler has no other way in): the pipe,
// the count of signals so far and the program's end.
int g_pipe[2] = {-1, -1};
std::atomic<int> g_count{0};
std::atomic<ExitProgramEnd*> g_end{nullptr};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<ExitProgramEnd*>::is_always_lock_free,
              "a signal handler may use only lock-free atomics");

// Only async-signal-safe calls: the end hook is a few system calls (ProgramEnd.h).
[[noreturn]] void EndAtOnce(int signal)
{
    static constexpr char kSaid[] = "pexadu: a third signal to end: ending at once\n";
    [[maybe_unused]] const ssize_t said = ::write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
    if (ExitProgramEnd* end = g_end.load()) end->runEndHookOnly();
    // The signal's own end, as without a handler: whoever waits for the process sees it ended
    // by that signal.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void OnEndSignal(int signal)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe holds a request already: nothing is lost when this byte is not written. It
    // goes before the count, so that a signal counted has reached the loop.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    if (g_count.fetch_add(1) + 1 >= kAtOnce) EndAtOnce(signal);
    errno = saved;
}

}  // namespace

EndSignals::EndSignals(ExitProgramEnd& end)
{
    ExitProgramEnd* none = nullptr;
    if (!g_end.compare_exchange_strong(none, &end)) return;  // one per process
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_end = nullptr;
        return;
    }
    owner_ = true;
    g_count = 0;
    struct sigaction action {};
    action.sa_handler = &OnEndSignal;
    // One handler at a time on a thread: the count and the end at once never interleave there.
    sigemptyset(&action.sa_mask);
    for (int signal : kEndSignals) sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    installed_ = true;
    for (int signal : kEndSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0) {
            installed_ = false;
            continue;
        }
        if (current.sa_handler == SIG_IGN) continue;  // the starter's choice (nohup) holds
        if (::sigaction(signal, &action, nullptr) != 0) installed_ = false;
    }
}

EndSignals::~EndSignals()
{
    if (!owner_) return;
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    for (int signal : kEndSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == &OnEndSignal)
            ::sigaction(signal, &plain, nullptr);
    }
    notifier_.reset();
    g_end = nullptr;
}

int EndSignals::received()
{
    return g_count.load();
}

void EndSignals::listen(std::function<void(int)> onSignal)
{
    onSignal_ = std::move(onSignal);
    if (!owner_ || notifier_) return;
    notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readable(); });
}

void EndSignals::readable()
{
    unsigned char bytes[16];
    int first = 0;
    ssize_t got;
    while ((got = ::read(g_pipe[0], bytes, sizeof bytes)) > 0)
        if (first == 0) first = bytes[0];
    // The end runs once: one that pumps the loop meets the later signals' bytes here again.
    if (first == 0 || ran_ || !onSignal_) return;
    ran_ = true;
    onSignal_(first);
}

}  // namespace pexadu
