/*
 * Fetches web pages with plain HTTP/1.1 GET requests on a socket of its own and presents each
 * answer as a QNetworkReply. The manager makes one reply object for each request; the reply opens
 * a TCP or TLS connection, writes the request and then works as a state machine driven by the
 * socket's signals. Its pump step takes lines while the stage is one of framing and bytes while it
 * is one of body, and a reader's calls make room for more. Redirects go back to the caller for
 * approval and then start the same reply again. Every outcome, good or bad, ends in one finishing
 * step that acts only the first time.
 */
#include "platform/PageFetcher.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <cstring>
#include <limits>

namespace pexadu {
namespace {

// The socket's own read buffer: what it takes from the kernel ahead of the reply.
constexpr qint64 kSocketBufferBytes = 64 * 1024;
// The status line and the headers together, and the trailers after the last chunk.
constexpr qint64 kMaxHeaderBytes = 64 * 1024;
// One line of them, or one chunk-size line.
constexpr qint64 kMaxLineBytes = 8 * 1024;
// 1xx answers skipped before the real one.
constexpr int kMaxInterimAnswers = 8;

// 304 is left out because it carries no new address: headersDone() ends it as an answer without a
// body. A listed status without a Location header is treated as an ordinary answer too.
bool IsRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Codes without a case of their own fall into their class: 502 gives UnknownServerError, 418 gives
// UnknownContentError. Everything below 400 is no error, so a redirect that is handed back
// unfollowed finishes as a success.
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

// A chunk's size: hexadecimal digits, then extensions after ';' (ignored). -1 when it is none.
qint64 ChunkSize(const QByteArray& line)
{
    // Only the part before the first ';' counts, so "1A;name=x" is read as "1A". A line that
    // starts with ';' has no digits and is refused.
    const QByteArray digits = line.left(line.indexOf(';') < 0 ? line.size() : line.indexOf(';')).trimmed();
    if (digits.isEmpty()) return -1;
    qint64 size = 0;
    for (const char c : digits) {
        int value;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            return -1;
        // The largest size that passes is the maximum shifted right by 4; times 16 plus a digit of
        // 15 gives exactly the maximum, so the next line cannot overflow.
        if (size > (std::numeric_limits<qint64>::max() >> 4)) return -1;
        size = size * 16 + value;
    }
    return size;
}

// One GET from connection to finished(), redirects included. The object lives on one event loop
// and its stage_ decides what the next bytes mean. Any emitted signal may lead a handler to abort
// the reply, so code that runs after an emit first checks that the reply is unfinished and still
// on the same socket.
class PageReply : public QNetworkReply {
    Q_OBJECT
public:
    PageReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, QObject* parent)
        : QNetworkReply(parent), idle_(new QTimer(this))
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(op);
        // Unbuffered, so body_ is the store that reads are served from, and its size can be held
        // against readBufferSize().
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        idle_->setSingleShot(true);
        // Without a timeout in the request the interval stays 0, which the other methods read as
        // "no idle timer".
        if (request.transferTimeout() > 0) idle_->setInterval(request.transferTimeout());
        connect(idle_, &QTimer::timeout, this,
                [this] { finish(QNetworkReply::OperationCanceledError, QStringLiteral("Transfer timed out")); });
        // Queued: the redirect is followed after the handler that allowed it has returned.
        connect(this, &QNetworkReply::redirectAllowed, this, &PageReply::follow, Qt::QueuedConnection);
        // After get() has returned, so that its caller sees every signal.
        QMetaObject::invokeMethod(this, &PageReply::start, Qt::QueuedConnection);
    }

    // On a finished reply this changes nothing, because finish() returns at once.
    void abort() override { finish(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled")); }
    void close() override
    {
        abort();
        QNetworkReply::close();
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return body_.size() + QNetworkReply::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min<qint64>(maxSize, body_.size());
        // -1 tells the reader that the data is over; 0 means that more may still come. Body bytes
        // left at the finish are handed out before the -1.
        if (n <= 0) return isFinished() ? -1 : 0;
        std::memcpy(data, body_.constData(), std::size_t(n));
        body_.remove(0, n);
        // The socket may hold more that waited for this room.
        if (waitingForRoom_ && !pumpQueued_) {
            // Queued, so that pump() and its signals never run inside the caller's read. The flag
            // keeps several small reads from queuing several pumps. Without this call a transfer
            // could stall: a socket whose own buffer is full has no reason to signal readyRead
            // again.
            pumpQueued_ = true;
            QMetaObject::invokeMethod(this, &PageReply::pump, Qt::QueuedConnection);
        }
        return n;
    }

private:
    enum class Stage {
        Connecting,  // connecting (and for https shaking hands); the request is sent when done
        StatusLine,  // "HTTP/1.x NNN reason"
        Headers,     // header lines up to the empty one
        Body,        // bodyLeft_ bytes, or up to the close when it is -1
        ChunkSize,   // a chunk's size line
        ChunkData,   // chunkLeft_ bytes of a chunk
        ChunkEnd,    // the empty line after a chunk's data
        Trailers,    // lines after the last chunk, up to the empty one
        Redirect,    // redirected() told; waiting for redirectAllowed() or abort()
        Done,
    };

    bool readsLines() const
    {
        return stage_ == Stage::StatusLine || stage_ == Stage::Headers || stage_ == Stage::ChunkSize ||
               stage_ == Stage::ChunkEnd || stage_ == Stage::Trailers;
    }

    void start()
    {
        // The reply may have been aborted between its construction and this queued call.
        if (isFinished()) return;
        const QUrl target = url();
        const bool https = target.scheme() == u"https";
        if (operation() != QNetworkAccessManager::GetOperation) {
            finish(QNetworkReply::ProtocolInvalidOperationError, QStringLiteral("Only GET is done"));
            return;
        }
        // Redirect targets pass through here as well, so a redirect to any other scheme fails the
        // same way as a first request would.
        if ((!https && target.scheme() != u"http") || target.host().isEmpty()) {
            finish(QNetworkReply::ProtocolUnknownError, QStringLiteral("Not a web address"));
            return;
        }
        dropSocket();
        QAbstractSocket* socket = https ? static_cast<QAbstractSocket*>(new QSslSocket(this)) : new QTcpSocket(this);
        socket_ = socket;
        socket->setProxy(QNetworkProxy::NoProxy);
        // With a bounded buffer a slow reader holds the server back through TCP flow control,
        // instead of the socket collecting the whole body in memory.
        socket->setReadBufferSize(kSocketBufferBytes);
        connect(socket, &QAbstractSocket::readyRead, this, &PageReply::pump);
        connect(socket, &QAbstractSocket::disconnected, this, [this] {
            // Bytes received before the close may still wait in the socket, so the close is only
            // noted here; pump() reads them first and then judges whether the answer was whole.
            peerClosed_ = true;
            pump();
        });
        connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            // A close by the server is also reported as an error, yet it is the regular end of a
            // body without a length. It takes the same path as the disconnected signal.
            if (error == QAbstractSocket::RemoteHostClosedError) {
                peerClosed_ = true;
                pump();
            } else if (socket_) {
                finish(ErrorOfSocket(error), socket_->errorString());
            }
        });
        stage_ = Stage::Connecting;
        // A followed redirect starts this same object again, so what belongs to one connection is
        // reset. redirects_ is left alone: it has to count over the whole chain for the limit to
        // work.
        line_.clear();
        headerBytes_ = 0;
        interim_ = 0;
        peerClosed_ = false;
        waitingForRoom_ = false;
        if (idle_->interval() > 0) idle_->start();
        if (https) {
            auto* ssl = static_cast<QSslSocket*>(socket);
            // The request waits for the encrypted signal, not for connected, so nothing of it is
            // sent before the handshake is done. Certificate errors are not ignored here, so they
            // end the connection and arrive through errorOccurred.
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
        // A user name and password in the URL must not appear in the Host header; a port that the
        // URL names stays.
        authority.setUserInfo(QString());
        // The fully encoded form is plain ASCII with spaces and line breaks escaped, so the path
        // cannot break the request line and toLatin1() loses nothing.
        QByteArray path = url().path(QUrl::FullyEncoded).toLatin1();
        if (path.isEmpty()) path = "/";
        if (url().hasQuery()) path += '?' + url().query(QUrl::FullyEncoded).toLatin1();
        // "identity" is asked for because the body is passed on as it comes, with no
        // decompression. "Connection: close" fits the one request per socket and lets a body
        // without a length end at the close.
        socket_->write("GET " + path + " HTTP/1.1\r\nHost: " + authority.authority(QUrl::FullyEncoded).toLatin1() +
                       "\r\nUser-Agent: Mozilla/5.0\r\nAccept: */*\r\nAccept-Encoding: identity\r\n"
                       "Connection: close\r\n\r\n");
        stage_ = Stage::StatusLine;
        if (idle_->interval() > 0) idle_->start();
    }

    // Reads what the socket holds, as far as there is room for the body; tells readyRead once.
    void pump()
    {
        // Cleared before anything is emitted, so a read made by a handler below can queue the next
        // pump.
        pumpQueued_ = false;
        if (!socket_ || stage_ == Stage::Connecting || stage_ == Stage::Redirect || stage_ == Stage::Done) return;
        // Each pump restarts the timer: it measures silence, not the length of the whole transfer.
        if (idle_->interval() > 0) idle_->start();
        const QPointer<QAbstractSocket> socket = socket_;
        bool grew = false;
        waitingForRoom_ = false;
        while (socket_ == socket && stage_ != Stage::Done && stage_ != Stage::Redirect) {
            if (readsLines()) {
                bool complete = false;
                if (!readLine(complete)) return;
                // The part read so far stays in line_, and the next pump continues it.
                if (!complete) break;
                // line_ is emptied before the line is used, so the next one starts fresh. Trimming
                // drops the line end, whether CR LF or a bare LF.
                const QByteArray line = std::exchange(line_, QByteArray()).trimmed();
                if (!takeLine(line)) return;
                continue;
            }
            const qint64 before = body_.size();
            if (!readBody()) break;
            grew = grew || body_.size() > before;
        }
        if (grew) {
            // Told before finish(), so a reader connected to readyRead can take the last bytes
            // before finished() comes.
            emit readyRead();
            // A handler may have aborted the reply, or dropped it.
            if (isFinished() || socket_ != socket) return;
            emit downloadProgress(received_, total_);
            if (isFinished() || socket_ != socket) return;
        }
        if (stage_ == Stage::Done) {
            // The body of an error answer is delivered like any other: a 404 page can be read, and
            // ContentNotFoundError is reported once it is complete.
            finish(ErrorOfStatus(status_), QStringLiteral("Server replied %1").arg(status_));
        } else if (peerClosed_ && socket_ && socket_->bytesAvailable() == 0 && !waitingForRoom_ &&
                   stage_ != Stage::Redirect) {
            // Everything received has been used and nothing more will come. Only a body that runs
            // up to the close is complete at this point; in any other stage the answer was cut
            // short.
            if (stage_ == Stage::Body && bodyLeft_ < 0)
                finish(ErrorOfStatus(status_), QStringLiteral("Server replied %1").arg(status_));
            else
                finish(QNetworkReply::RemoteHostClosedError, QStringLiteral("Connection closed"));
        }
    }

    // Appends to line_ up to its newline; false when the reply has failed.
    bool readLine(bool& complete)
    {
        // A longer line arrives in pieces of at most 1023 bytes, as readLine() keeps one for the
        // terminating 0: 3000 bytes come as 1023, 1023 and 954.
        char buffer[1024];
        while (socket_->bytesAvailable() > 0) {
            const qint64 n = socket_->readLine(buffer, sizeof buffer);
            if (n <= 0) break;
            line_.append(buffer, n);
            headerBytes_ += n;
            // Checked after each piece, so a server that never sends a newline is stopped at most
            // one piece beyond the limit. Interim answers share the 64 KiB with the final one,
            // because the count is reset only when the final headers end.
            if (line_.size() > kMaxLineBytes || headerBytes_ > kMaxHeaderBytes) {
                finish(QNetworkReply::ProtocolFailure, QStringLiteral("Header too long"));
                return false;
            }
            if (line_.endsWith('\n')) {
                complete = true;
                return true;
            }
        }
        // No failure, but complete is still false: the socket is empty and the line goes on later.
        return true;
    }

    // Moves body bytes from the socket while the reply has room; false when nothing moved.
    bool readBody()
    {
        // A readBufferSize() of 0 is Qt's "no limit"; the room is then just the size of one step.
        // With a limit of 100000 and 70000 bytes unread, 30000 more may be taken.
        qint64 room = readBufferSize() > 0 ? readBufferSize() - body_.size() : kSocketBufferBytes;
        if (room <= 0) {
            // Stays false when the server has closed and the socket is empty: nothing waits then,
            // and pump() must be free to finish the reply.
            waitingForRoom_ = socket_->bytesAvailable() > 0 || !peerClosed_;
            return false;
        }
        qint64 wanted = std::min(room, socket_->bytesAvailable());
        // Keeps the framing out of the body: with room for 30000, 5000 bytes in the socket and
        // 1200 left of the chunk, 1200 are taken and the other 3800 are read as the chunk's end
        // and what follows.
        if (stage_ == Stage::ChunkData) wanted = std::min(wanted, chunkLeft_);
        if (stage_ == Stage::Body && bodyLeft_ >= 0) wanted = std::min(wanted, bodyLeft_);
        if (wanted <= 0) return false;
        const QByteArray bytes = socket_->read(wanted);
        if (bytes.isEmpty()) return false;
        body_ += bytes;
        received_ += bytes.size();
        if (stage_ == Stage::ChunkData) {
            chunkLeft_ -= bytes.size();
            if (chunkLeft_ == 0) stage_ = Stage::ChunkEnd;
        } else if (bodyLeft_ >= 0) {
            // Reached only with a known length; a value of -1 is never counted down, so that body
            // goes on until the close.
            bodyLeft_ -= bytes.size();
            if (bodyLeft_ == 0) stage_ = Stage::Done;
        }
        return true;
    }

    // One line of the status, the headers, the chunk frames or the trailers; false when the
    // reply has failed or its user dropped it.
    bool takeLine(const QByteArray& line)
    {
        switch (stage_) {
        case Stage::StatusLine: {
            // "HTTP/1.1 200 OK"
            const QList<QByteArray> parts = line.split(' ');
            bool number = false;
            const int status = parts.size() >= 2 ? parts[1].toInt(&number) : 0;
            // The status has to be a three-character number from 100 up.
            if (!line.startsWith("HTTP/1.") || !number || parts[1].size() != 3 || status < 100) {
                finish(QNetworkReply::ProtocolFailure, QStringLiteral("Not an HTTP answer"));
                return false;
            }
            status_ = status;
            stage_ = Stage::Headers;
            // Drops the headers of an interim answer, which must not mix with those of the final
            // one.
            headers_.clear();
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
            // The phrase starts after the second space: in "HTTP/1.1 404 Not Found" the spaces are
            // at 8 and 12, so it is taken from 13.
            setAttribute(QNetworkRequest::HttpReasonPhraseAttribute,
                         QString::fromLatin1(line.mid(line.indexOf(' ', line.indexOf(' ') + 1) + 1)));
            return true;
        }
        case Stage::Headers:
            if (!line.isEmpty()) {
                const qsizetype colon = line.indexOf(':');
                // Refuses a line without a colon and one with an empty name.
                if (colon <= 0) {
                    finish(QNetworkReply::ProtocolFailure, QStringLiteral("Bad header line"));
                    return false;
                }
                headers_.emplace_back(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
                return true;
            }
            return headersDone();
        case Stage::ChunkSize: {
            const qint64 size = ChunkSize(line);
            if (size < 0) {
                finish(QNetworkReply::ProtocolFailure, QStringLiteral("Bad chunk size"));
                return false;
            }
            chunkLeft_ = size;
            stage_ = size == 0 ? Stage::Trailers : Stage::ChunkData;
            // The header cap counts each frame line alone, and the trailers from here on.
            headerBytes_ = 0;
            return true;
        }
        case Stage::ChunkEnd:
            // The data must be followed directly by a line end. Anything else means that the sizes
            // and the data are out of step, and later bytes could not be told apart.
            if (!line.isEmpty()) {
                finish(QNetworkReply::ProtocolFailure, QStringLiteral("Bad chunk end"));
                return false;
            }
            stage_ = Stage::ChunkSize;
            headerBytes_ = 0;
            return true;
        case Stage::Trailers:
            // Trailer lines are read only to find the end; their contents are dropped.
            if (line.isEmpty()) stage_ = Stage::Done;
            return true;
        default:
            return true;
        }
    }

    bool headersDone()
    {
        if (status_ < 200) {
            // An interim answer (100 Continue, 103 Early Hints): the real one follows.
            if (status_ == 101 || ++interim_ > kMaxInterimAnswers) {
                // 101 would switch to another protocol, which the request never asked for. Of the
                // other interim answers eight are skipped, and the ninth fails the reply.
                finish(QNetworkReply::ProtocolFailure, QStringLiteral("No final answer"));
                return false;
            }
            stage_ = Stage::StatusLine;
            return true;
        }
        headerBytes_ = 0;
        QByteArray transferEncoding, contentLength, location;
        for (const auto& [name, value] : headers_) {
            const QByteArray key = name.toLower();
            if (key == "transfer-encoding") transferEncoding = value.toLower();
            if (key == "content-length") {
                // The same length given twice is accepted. Two different ones leave the end of the
                // body undecided, so the answer is refused.
                if (!contentLength.isEmpty() && contentLength != value) {
                    finish(QNetworkReply::ProtocolFailure, QStringLiteral("Two lengths"));
                    return false;
                }
                contentLength = value;
            }
            if (key == "location") location = value;
            // A header that occurs several times becomes one, its values joined in order by ", ".
            setRawHeader(name, rawHeader(name).isEmpty() ? value : rawHeader(name) + ", " + value);
        }
        if (IsRedirect(status_) && !location.isEmpty()) return redirect(location);

        total_ = -1;
        received_ = 0;
        // These two have no body whatever their headers say, so no length is looked at.
        if (status_ == 204 || status_ == 304) {
            stage_ = Stage::Done;
        } else if (!transferEncoding.isEmpty()) {
            // Chunks when chunked is the last coding; any other framing runs up to the close.
            stage_ = transferEncoding.trimmed().endsWith("chunked") ? Stage::ChunkSize : Stage::Body;
            // A transfer coding wins over a Content-Length, which is then not used; total_ stays
            // -1 and the progress is reported with an unknown total.
            bodyLeft_ = -1;
        } else if (!contentLength.isEmpty()) {
            bool number = false;
            const qint64 length = contentLength.toLongLong(&number);
            // The number conversion accepts a leading sign, so "+5" has to be refused by itself;
            // "-5" falls to the range check.
            if (!number || length < 0 || contentLength.startsWith('+')) {
                finish(QNetworkReply::ProtocolFailure, QStringLiteral("Bad length"));
                return false;
            }
            total_ = length;
            bodyLeft_ = length;
            // An empty body is done here, since readBody() reaches Done only after moving at least
            // one byte.
            stage_ = length == 0 ? Stage::Done : Stage::Body;
        } else {
            stage_ = Stage::Body;
            bodyLeft_ = -1;
        }
        // The stage and the lengths are already set when metaDataChanged() goes out. If a handler
        // aborts the reply, false tells pump() to stop without touching it further.
        const QPointer<QAbstractSocket> socket = socket_;
        emit metaDataChanged();
        return !isFinished() && socket_ == socket;
    }

    bool redirect(const QByteArray& location)
    {
        // A relative Location is resolved against the current address, which after a redirect is
        // the last target and not the first URL.
        const QUrl target = url().resolved(QUrl::fromEncoded(location));
        // redirects_ counts those already followed: with a limit of 3 the fourth redirect fails.
        if (redirects_ >= request().maximumRedirectsAllowed()) {
            finish(QNetworkReply::TooManyRedirectsError, QStringLiteral("Too many redirects"));
            return false;
        }
        setAttribute(QNetworkRequest::RedirectionTargetAttribute, target);
        // A request without this attribute reads as 0, the manual policy. Only the user-verified
        // policy leads to a followed redirect.
        const int policy = request().attribute(QNetworkRequest::RedirectPolicyAttribute).toInt();
        if (policy != QNetworkRequest::UserVerifiedRedirectPolicy) {
            // The redirect is the answer, its body unread.
            stage_ = Stage::Done;
            return true;
        }
        // The answer's body is not wanted: its connection goes now.
        dropSocket();
        // Stage and target are set before the signal, so a handler may allow the redirect at once.
        // The idle timer, if there is one, keeps running, so a redirect that nobody answers ends
        // as a timeout.
        stage_ = Stage::Redirect;
        target_ = target;
        emit redirected(target);
        return false;
    }

    void follow()
    {
        // Also ignores a redirect allowed twice: the first call has already moved the stage on.
        if (isFinished() || stage_ != Stage::Redirect) return;
        ++redirects_;
        setUrl(target_);
        start();
    }

    void dropSocket()
    {
        if (!socket_) return;
        // Disconnected first, because abort() can emit disconnected at once and would lead back
        // into pump(). The deletion is deferred since this may run inside one of the socket's own
        // signals.
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }

    void finish(QNetworkReply::NetworkError error, const QString& text)
    {
        // The first outcome stands; later calls, such as an abort() from a handler, have no
        // effect.
        if (isFinished()) return;
        stage_ = Stage::Done;
        idle_->stop();
        dropSocket();
        if (error != QNetworkReply::NoError) setError(error, text);
        // State, socket and error are settled before either signal goes out, so a handler sees a
        // finished reply. body_ is kept, and its unread bytes stay readable.
        setFinished(true);
        if (error != QNetworkReply::NoError) emit errorOccurred(error);
        emit finished();
    }

    QAbstractSocket* socket_ = nullptr;
    QTimer* idle_;
    Stage stage_ = Stage::Connecting;
    QByteArray line_;
    // Bytes of line framing since the last reset, held against kMaxHeaderBytes.
    qint64 headerBytes_ = 0;
    std::vector<std::pair<QByteArray, QByteArray>> headers_;
    int status_ = 0;
    int interim_ = 0;
    int redirects_ = 0;
    QUrl target_;
    // Bytes still to come of a body with a known length; -1 when it runs up to the close.
    qint64 bodyLeft_ = -1;
    qint64 chunkLeft_ = 0;
    // Body bytes received without the chunk framing. Unlike the size of body_ it does not shrink
    // as the reader takes data.
    qint64 received_ = 0;
    qint64 total_ = -1;
    QByteArray body_;
    bool peerClosed_ = false;
    // Set when the last pump stopped because body_ was full; readData() then queues another.
    bool waitingForRoom_ = false;
    bool pumpQueued_ = false;
};

}  // namespace

PageFetcher::PageFetcher(QObject* parent) : QNetworkAccessManager(parent) {}

// The reply is a child of this manager and goes with it at the latest, unless the caller deletes
// it earlier. The device with outgoing data is ignored, as only GET is carried out.
QNetworkReply* PageFetcher::createRequest(Operation op, const QNetworkRequest& request, QIODevice*)
{
    // Every request, whatever its scheme: what is no web GET fails in the reply, so nothing
    // reaches Qt's own file, data or cache handling.
    return new PageReply(op, request, this);
}

}  // namespace pexadu

#include "PageFetcher.moc"
