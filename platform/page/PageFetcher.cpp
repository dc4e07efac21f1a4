/*
 * Answers page requests with a reply that speaks HTTP over its own socket. createRequest makes a
 * PageReply, which starts once control is back in the event loop, connects, writes one GET and
 * then lets pump() move bytes from the socket through PageResponse into body_, where readData()
 * takes them. Reading and pumping drive each other: a full body_ stops the pump, and a read that
 * makes room queues it again. A followed redirect runs start() anew on the same reply. stage_ says
 * which step may run, and finish() is the single way to the end.
 */
#include "platform/page/PageFetcher.h"

#include "platform/page/PageResponse.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <cstring>

namespace pexadu {
namespace {

// The socket's own read buffer: what it takes from the kernel ahead of the reply.
constexpr qint64 kSocketBufferBytes = 64 * 1024;
// Other 3xx codes, 304 among them, count as plain answers and end without an error.
bool IsRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Exact codes come first, since the ranges below would swallow them: 404 gives
// ContentNotFoundError, while 418 falls to UnknownContentError and 502 to UnknownServerError.
// Codes below 400 are no error, so a redirect handed on as the answer ends as a success.
QNetworkReply::NetworkError ErrorOfStatus(int status)
{
    switch (status) {
    case 401: return QNetworkReply::AuthenticationRequiredError;
    case 403: return QNetworkReply::ContentAccessDenied;
    case 404: return QNetworkReply::ContentNotFoundError;
    case 405: return QNetworkReply::ContentOperationNotPermittedError;
    case 409: return QNetworkReply::ContentConflictError;
    case 410: return QNetworkReply::ContentGoneError;
    case 500: return QNetworkReply::InternalServerError;
    case 501: return QNetworkReply::OperationNotImplementedError;
    case 503: return QNetworkReply::ServiceUnavailableError;
    default: break;
    }
    if (status >= 500) return QNetworkReply::UnknownServerError;
    if (status >= 400) return QNetworkReply::UnknownContentError;
    return QNetworkReply::NoError;
}

QNetworkReply::NetworkError ErrorOfSocket(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::HostNotFoundError: return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError: return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError: return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::RemoteHostClosedError: return QNetworkReply::RemoteHostClosedError;
    default: return QNetworkReply::UnknownNetworkError;
    }
}

// One GET with the redirects it follows. Signal handlers may abort the reply at any emit, so the
// code after an emit checks isFinished() or socket_ before it goes on.
class PageReply : public QNetworkReply {
    Q_OBJECT
public:
    PageReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, QObject* parent)
        : QNetworkReply(parent), idle_(new QTimer(this))
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(op);
        // Unbuffered, so that QIODevice does not read ahead into a buffer of its own: that would
        // empty body_ and make room before the view has taken the bytes.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        idle_->setSingleShot(true);
        // No timeout leaves the interval at 0, and each start of the timer tests for that, because
        // a timer of 0 ms would fire at once.
        if (request.transferTimeout() > 0) idle_->setInterval(request.transferTimeout());
        connect(idle_, &QTimer::timeout, this,
                [this] { finish(QNetworkReply::OperationCanceledError, QStringLiteral("Transfer timed out")); });
        // Queued: the redirect is followed after the handler that allowed it has returned.
        connect(this, &QNetworkReply::redirectAllowed, this, &PageReply::follow, Qt::QueuedConnection);
        // After get() has returned, so that its caller sees every signal.
        QMetaObject::invokeMethod(this, &PageReply::start, Qt::QueuedConnection);
    }

    void abort() override { finish(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled")); }
    void close() override
    {
        // A reply still running ends as canceled, with its signals, before the device closes; on a
        // finished one abort() does nothing.
        abort();
        QNetworkReply::close();
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return body_.size() + QNetworkReply::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min<qint64>(maxSize, body_.size());
        // 0 means nothing yet, -1 the end. Bytes left in body_ can still be read after finished(),
        // so the end shows only once they are gone.
        if (n <= 0) return isFinished() ? -1 : 0;
        std::memcpy(data, body_.constData(), std::size_t(n));
        body_.remove(0, n);
        // The socket may hold more that waited for this room.
        if (waitingForRoom_ && !pumpQueued_) {
            // Many small reads post one pump between them. It is queued so that readyRead is not
            // emitted from inside the view's own read() call.
            pumpQueued_ = true;
            QMetaObject::invokeMethod(this, &PageReply::pump, Qt::QueuedConnection);
        }
        return n;
    }

private:
    enum class Stage {
        Connecting,  // connecting (and for https shaking hands); the request is sent when done
        Reading,     // the answer, read by response_
        Redirect,    // redirected() told; waiting for redirectAllowed() or abort()
        Done,
    };

    void start()
    {
        // The reply may have been aborted between its creation and this queued call.
        if (isFinished()) return;
        const QUrl target = url();
        const bool https = target.scheme() == u"https";
        if (operation() != QNetworkAccessManager::GetOperation) {
            finish(QNetworkReply::ProtocolInvalidOperationError, QStringLiteral("Only GET is done"));
            return;
        }
        if ((!https && target.scheme() != u"http") || target.host().isEmpty()) {
            finish(QNetworkReply::ProtocolUnknownError, QStringLiteral("Not a web address"));
            return;
        }
        dropSocket();
        QAbstractSocket* socket = https ? static_cast<QAbstractSocket*>(new QSslSocket(this)) : new QTcpSocket(this);
        socket_ = socket;
        socket->setProxy(QNetworkProxy::NoProxy);
        socket->setReadBufferSize(kSocketBufferBytes);
        connect(socket, &QAbstractSocket::readyRead, this, &PageReply::pump);
        connect(socket, &QAbstractSocket::disconnected, this, [this] {
            // The last bytes may still lie in the socket's buffer, so the close is only noted here
            // and pump() decides when the reply ends.
            peerClosed_ = true;
            pump();
        });
        connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            // The request asks for "Connection: close", so the server closing is the normal end of
            // an answer and not a failure by itself.
            if (error == QAbstractSocket::RemoteHostClosedError) {
                peerClosed_ = true;
                pump();
            } else if (socket_) {
                finish(ErrorOfSocket(error), socket_->errorString());
            }
        });
        stage_ = Stage::Connecting;
        // Parser and flags start afresh for each connection; redirects_ does not, so it counts
        // over the whole chain.
        response_.begin();
        peerClosed_ = false;
        waitingForRoom_ = false;
        if (idle_->interval() > 0) idle_->start();
        if (https) {
            auto* ssl = static_cast<QSslSocket*>(socket);
            // Waits for encrypted and not for connected, so the request is not written before the
            // handshake is done.
            connect(ssl, &QSslSocket::encrypted, this, &PageReply::sendRequest);
            ssl->connectToHostEncrypted(target.host(), quint16(target.port(443)));
        } else {
            connect(socket, &QAbstractSocket::connected, this, &PageReply::sendRequest);
            socket->connectToHost(target.host(), quint16(target.port(80)));
        }
    }

    void sendRequest()
    {
        if (!socket_ || stage_ != Stage::Connecting) return;
        QUrl authority = url();
        // A name and password in the address stay out of the Host header; a port given in the
        // address stays in.
        authority.setUserInfo(QString());
        QByteArray path = url().path(QUrl::FullyEncoded).toLatin1();
        if (path.isEmpty()) path = "/";
        if (url().hasQuery()) path += '?' + url().query(QUrl::FullyEncoded).toLatin1();
        socket_->write("GET " + path + " HTTP/1.1\r\nHost: " + authority.authority(QUrl::FullyEncoded).toLatin1() +
                       "\r\nUser-Agent: Mozilla/5.0\r\nAccept: */*\r\nAccept-Encoding: identity\r\n"
                       "Connection: close\r\n\r\n");
        stage_ = Stage::Reading;
        if (idle_->interval() > 0) idle_->start();
    }

    // Reads what the socket holds, as far as there is room for the body; tells readyRead once.
    void pump()
    {
        pumpQueued_ = false;
        // Late or queued calls end here: nothing is parsed before the request is sent, nor after
        // the socket is dropped.
        if (!socket_ || stage_ == Stage::Connecting || stage_ == Stage::Redirect || stage_ == Stage::Done) return;
        // Each pass restarts the timer, so it measures silence and not the whole transfer. It also
        // runs while body_ is full: a view that takes nothing for the whole interval gets the
        // timeout too.
        if (idle_->interval() > 0) idle_->start();
        // The socket this pass began with. Handlers called below may drop it, and a socket_ that
        // differs tells so.
        const QPointer<QAbstractSocket> socket = socket_;
        bool grew = false;
        waitingForRoom_ = false;
        while (socket_ == socket && stage_ == Stage::Reading) {
            // With a read buffer of 65536 and 60000 bytes held, room is 5536. A size of 0 is Qt's
            // "no limit": each step is then offered 64 KiB, however much body_ holds.
            const qint64 room = readBufferSize() > 0 ? readBufferSize() - body_.size() : kSocketBufferBytes;
            const PageResponse::Step step = response_.next(*socket_, body_, room);
            if (step == PageResponse::Step::Wait) break;
            if (step == PageResponse::Step::Full) {
                // With the socket empty and the peer gone there is nothing to wait for, and the
                // end is handled below in this same pass.
                waitingForRoom_ = socket_->bytesAvailable() > 0 || !peerClosed_;
                break;
            }
            if (step == PageResponse::Step::Failed) {
                finish(QNetworkReply::ProtocolFailure, response_.failure());
                return;
            }
            if (step == PageResponse::Step::Status) {
                setAttribute(QNetworkRequest::HttpStatusCodeAttribute, response_.status());
                setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(response_.reason()));
            } else if (step == PageResponse::Step::Final) {
                if (!headersDone()) return;
            } else if (step == PageResponse::Step::Body) {
                grew = true;
            } else {
                // Only marks the end; finish() comes after readyRead, so the view hears of the
                // last bytes before finished().
                stage_ = Stage::Done;
            }
        }
        if (grew) {
            emit readyRead();
            // A handler may have aborted the reply, or dropped it.
            if (isFinished() || socket_ != socket) return;
            emit downloadProgress(response_.received(), response_.total());
            if (isFinished() || socket_ != socket) return;
        }
        if (stage_ == Stage::Done) {
            // finish() uses the text only with an error: 200 ends without one, 404 ends as an
            // error after its body was delivered.
            finish(ErrorOfStatus(response_.status()), QStringLiteral("Server replied %1").arg(response_.status()));
        } else if (peerClosed_ && socket_ && socket_->bytesAvailable() == 0 && !waitingForRoom_ &&
                   stage_ != Stage::Redirect) {
            // A body without a length or chunks ends at the close. With a length of 1000 and a
            // close after 400 bytes, the answer is cut short and fails.
            if (response_.readsToClose())
                finish(ErrorOfStatus(response_.status()), QStringLiteral("Server replied %1").arg(response_.status()));
            else
                finish(QNetworkReply::RemoteHostClosedError, QStringLiteral("Connection closed"));
        }
    }

    // The final answer's headers: a redirect to tell, or the body to read; false when the reply
    // has failed or its user dropped it.
    bool headersDone()
    {
        for (const auto& [name, value] : response_.headers())
            setRawHeader(name, rawHeader(name).isEmpty() ? value : rawHeader(name) + ", " + value);
        // A redirect status without a Location is read as an ordinary answer.
        if (IsRedirect(response_.status()) && !response_.location().isEmpty()) return redirect(response_.location());
        if (!response_.frameBody()) {
            finish(QNetworkReply::ProtocolFailure, response_.failure());
            return false;
        }
        const QPointer<QAbstractSocket> socket = socket_;
        // Told before the first body byte is read, so a handler can judge status and headers and
        // abort; the return value then stops the pump.
        emit metaDataChanged();
        return !isFinished() && socket_ == socket;
    }

    bool redirect(const QByteArray& location)
    {
        // Location may be relative: "z" against /x/y gives /x/z.
        const QUrl target = url().resolved(QUrl::fromEncoded(location));
        // With a maximum of 5, five redirects are followed and the sixth fails.
        if (redirects_ >= request().maximumRedirectsAllowed()) {
            finish(QNetworkReply::TooManyRedirectsError, QStringLiteral("Too many redirects"));
            return false;
        }
        setAttribute(QNetworkRequest::RedirectionTargetAttribute, target);
        // An unset attribute reads as 0, the manual policy, so following needs the request to ask
        // for it.
        const int policy = request().attribute(QNetworkRequest::RedirectPolicyAttribute).toInt();
        if (policy != QNetworkRequest::UserVerifiedRedirectPolicy) {
            // The redirect is the answer, its body unread.
            stage_ = Stage::Done;
            return true;
        }
        // The answer's body is not wanted: its connection goes now.
        dropSocket();
        stage_ = Stage::Redirect;
        target_ = target;
        // The stage and target are set first, as the handler may answer at once. The timer is
        // still running, so an answer that never comes ends in the timeout.
        emit redirected(target);
        return false;
    }

    void follow()
    {
        // A second redirectAllowed() finds the stage already back at Connecting and is ignored.
        if (isFinished() || stage_ != Stage::Redirect) return;
        ++redirects_;
        setUrl(target_);
        start();
    }

    void dropSocket()
    {
        if (!socket_) return;
        // Disconnected first, since abort() can emit disconnected, which would run pump() again.
        // deleteLater() because this may be running inside one of the socket's own signals.
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }

    void finish(QNetworkReply::NetworkError error, const QString& text)
    {
        // The first ending wins. The finished state is set before the signals go out, so a handler
        // that calls abort() or close() causes no second round. body_ is kept for the view to
        // read.
        if (isFinished()) return;
        stage_ = Stage::Done;
        idle_->stop();
        dropSocket();
        if (error != QNetworkReply::NoError) setError(error, text);
        setFinished(true);
        if (error != QNetworkReply::NoError) emit errorOccurred(error);
        emit finished();
    }

    // A child of this reply; null before start(), between a redirect and its follow-up, and after
    // the end.
    QAbstractSocket* socket_ = nullptr;
    QTimer* idle_;
    Stage stage_ = Stage::Connecting;
    PageResponse response_;
    int redirects_ = 0;
    QUrl target_;
    // Body bytes read from the socket that the view has not taken yet.
    QByteArray body_;
    bool peerClosed_ = false;
    // The last pass stopped for lack of room, so a read must queue the next one.
    bool waitingForRoom_ = false;
    bool pumpQueued_ = false;
};

}  // namespace

PageFetcher::PageFetcher(QObject* parent) : QNetworkAccessManager(parent) {}

QNetworkReply* PageFetcher::createRequest(Operation op, const QNetworkRequest& request, QIODevice*)
{
    // Every request, whatever its scheme: what is no web GET fails in the reply, so nothing
    // reaches Qt's own file, data or cache handling.
    return new PageReply(op, request, this);
}

}  // namespace pexadu

#include "PageFetcher.moc"
