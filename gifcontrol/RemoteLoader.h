// The asynchronous download of an address into a byte array that the control's remote load uses
// (a desktop service of the control). QtRemoteLoader is the real one; tests script their own.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace pexadu::gif {

// One download under way; destroying it cancels the download, and no callback runs after that.
class RemoteDownload {
public:
    virtual ~RemoteDownload() = default;
};

class RemoteLoader {
public:
    virtual ~RemoteLoader() = default;
    // Starts a download; nullptr when it cannot start. Exactly one of the callbacks runs later,
    // from the event loop: onFailure when the download reports an error, onComplete with all the
    // bytes otherwise. A callback may destroy the download it belongs to.
    virtual std::unique_ptr<RemoteDownload> start(const QString& address, std::function<void()> onFailure,
                                                  std::function<void(QByteArray)> onComplete) = 0;
};

}  // namespace pexadu::gif
