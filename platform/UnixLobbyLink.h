// Window messages over Unix datagram sockets, one endpoint per window in a folder private to
// the user ($XDG_RUNTIME_DIR/pexadu, else /tmp/pexadu-<uid>, mode 0700). An endpoint is named by a
// hash of its window's caption in lower case, so captions compare without letter case as window
// titles do. A name a live window holds is never taken over; one left by a process that died (no
// socket bound to it) is reclaimed. The folder's lock, which makes a look at a name and what
// follows one step across the user's processes, is never waited for without bound.
//
// A datagram is four 32-bit numbers in host order: the kind (post, send, or the answer to a send),
// then the message's msg, wParam and lParam. A send comes from a socket bound for the purpose,
// and the receiver answers to it once its handler has returned.
#pragma once

#include <QSocketNotifier>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <utility>

#include "platform/LobbyLink.h"

namespace pexadu {

class UnixLobbyLink : public LobbyLink {
public:
    // How long a send waits for the receiver's answer before it gives up and returns false.
    static constexpr int kAnswerLimitMs = 5000;
    // How often a registration or an unregistration tries the folder's lock, a millisecond
    // apart, before it goes on without it.
    static constexpr int kLockTries = 100;

    // The folder the endpoints live in: $XDG_RUNTIME_DIR/pexadu, else /tmp/pexadu-<uid>.
    static std::filesystem::path DefaultFolder();
    // Creates the folder (mode 0700) when it is missing; nothing when it cannot be made or read,
    // or exists but is not a directory owned by the user that only the user can enter. why, when
    // given, gets which of these it was.
    static std::optional<std::filesystem::path> PrivateFolder(const std::filesystem::path& folder,
                                                              std::string* why = nullptr);
    static std::string EndpointName(const std::string& caption);

    explicit UnixLobbyLink(std::filesystem::path folder = DefaultFolder());
    ~UnixLobbyLink() override;

    // Refused when the folder's lock cannot be had within kLockTries tries, or within one try
    // after such a refusal (lockBusy; said on stderr once until a registration goes through, as
    // a caller may try again and again), and
    // when the name holds anything but a socket nobody is bound to, which is reclaimed (what is
    // there said on stderr).
    Registration registerWindow(const std::string& caption, std::function<void(const WindowMessage&)> handler) override;
    // The endpoint's name removed while it is still this window's, with the folder's lock only
    // when it can be had within kLockTries tries. A name left behind is one no socket is bound
    // to, which the next registration of that caption reclaims.
    void unregisterWindow() override;
    // As unregisterWindow, with system calls only: the end may have cut into this very process's
    // hold of the lock.
    void dropWindowAtEnd() noexcept override;
    bool windowExists(const std::string& caption) override;
    bool post(const std::string& caption, const WindowMessage& message) override;
    bool send(const std::string& caption, const WindowMessage& message) override;

private:
    bool deliver(const std::string& caption, const WindowMessage& message, bool waitForAnswer);
    // Reads what has reached our window. Inside a send's wait only sent messages are handled, so
    // the sender's answer never waits behind the loop; posted ones are kept for the loop.
    void receiveAll(bool insideSend);
    void handleHeld();
    // Whether the endpoint's name is still the file this window bound; only system calls.
    bool nameStillOurs() const noexcept;

    std::filesystem::path folder_;
    bool folderUsable_ = false;
    int fd_ = -1;
    std::filesystem::path endpoint_;
    std::pair<dev_t, ino_t> endpointId_{};  // the endpoint's file as bound, to know it is still ours
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(const WindowMessage&)> handler_;
    std::deque<WindowMessage> held_;  // posted to us while a send waited
    unsigned replyCounter_ = 0;
    bool saidLockBusy_ = false;  // since the last registration that went through
};

}  // namespace pexadu
