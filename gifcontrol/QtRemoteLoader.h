// RemoteLoader over QNetworkAccessManager: http and https addresses only.
#pragma once

#include "RemoteLoader.h"

#include <QNetworkAccessManager>

namespace pexadu::gif {

class QtRemoteLoader : public RemoteLoader {
public:
    std::unique_ptr<RemoteDownload> start(const QString& address, std::function<void()> onFailure,
                                          std::function<void(QByteArray)> onComplete) override;

private:
    QNetworkAccessManager manager_;
};

}  // namespace pexadu::gif
