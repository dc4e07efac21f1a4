// Window messages over Unix datagram sockets, one endpoint per window in a folder private to
// the user ($XDG_RUNTIME_DIR/pexadu, mode 0700). An endpoint is named by a hash of its window's
// caption in lower case, so captions compare without letter case as window titles do.
//
// A datagram is four 32-bit numbers in host order: the kind (post, send, or the answer to a send),
// then the message's msg, wParam and lParam.
#pragma once

#include <QSocketNotifier>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/LobbyLink.h"

namespace pexadu {

class UnixLobbyLink : public LobbyLink {
public:
    // The folder the endpoints live in: $XDG_RUNTIME_DIR/pexadu, else /tmp/pexadu-<uid>.
    static std::filesystem::path DefaultFolder();
    // Creates the folder when it is missing; nothing when it exists but is not private to the user.
    static std::optional<std::filesystem::path> PrivateFolder(const std::filesystem::path& folder);

    explicit UnixLobbyLink(std::filesystem::path folder = DefaultFolder());
    ~UnixLobbyLink() override;

    bool registerWindow(const std::string& caption, std::function<void(const WindowMessage&)> handler) override;
    void unregisterWindow() override;
    bool windowExists(const std::string& caption) override;
    bool post(const std::string& caption, const WindowMessage& message) override;
    bool send(const std::string& caption, const WindowMessage& message) override;

    static std::string EndpointName(const std::string& caption);

private:
    bool deliver(const std::string& caption, const WindowMessage& message, bool waitForAnswer);
    void receiveAll();

    std::filesystem::path folder_;
    bool folderUsable_ = false;
    int fd_ = -1;
    std::filesystem::path endpoint_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(const WindowMessage&)> handler_;
    unsigned replyCounter_ = 0;
};

}  // namespace pexadu
