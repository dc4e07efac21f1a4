#include "QtRemoteLoader.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

namespace pexadu::gif {

namespace {

class QtRemoteDownload : public RemoteDownload {
public:
    QtRemoteDownload(QNetworkReply* reply, std::function<void()> onFailure, std::function<void(QByteArray)> onComplete)
        : reply_(reply), onFailure_(std::move(onFailure)), onComplete_(std::move(onComplete))
    {
        // The progress handler's part: an error cancels the download and reports the failure.
        QObject::connect(reply, &QNetworkReply::errorOccurred, reply, [this](QNetworkReply::NetworkError) { fail(); });
        QObject::connect(reply, &QNetworkReply::finished, reply, [this] {
            if (reply_->error() != QNetworkReply::NoError) {
                fail();
                return;
            }
            auto done = std::move(onComplete_);
            onFailure_ = nullptr;
            if (done) done(reply_->readAll());  // may destroy this object: nothing after it
        });
    }
    ~QtRemoteDownload() override
    {
        if (!reply_) return;
        QObject::disconnect(reply_, nullptr, nullptr, nullptr);
        if (reply_->isRunning()) reply_->abort();
        reply_->deleteLater();
    }

private:
    void fail()
    {
        auto failed = std::move(onFailure_);
        onComplete_ = nullptr;
        if (!failed) return;
        // The reply has failed already; it ends by itself and is deleted with this object.
        QObject::disconnect(reply_, nullptr, nullptr, nullptr);
        failed();  // may destroy this object: nothing after it
    }
    QPointer<QNetworkReply> reply_;
    std::function<void()> onFailure_;
    std::function<void(QByteArray)> onComplete_;
};

}  // namespace

std::unique_ptr<RemoteDownload> QtRemoteLoader::start(const QString& address, std::function<void()> onFailure,
                                                      std::function<void(QByteArray)> onComplete)
{
    const QUrl url(address);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return nullptr;
    QNetworkRequest request(url);
    // A cached copy may serve when the network does not (the download allows it).
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    QNetworkReply* reply = manager_.get(request);
    if (!reply) return nullptr;
    return std::make_unique<QtRemoteDownload>(reply, std::move(onFailure), std::move(onComplete));
}

}  // namespace pexadu::gif
