// The page views' network access: a QNetworkAccessManager whose http and https GETs are answered
// by a reply of our own, on the views' thread, that reads its socket only as fast as the view
// reads the reply. Qt's own reply reads a body in its network thread, and for plain http (with
// no proxy, over an unbuffered socket) it reads one chunk of a chunked body for as long as the
// socket has bytes: a chunk announced as 2^60 bytes and a server that keeps sending fill memory
// with everything sent before the view sees a byte of it, so no cap of the view's can stop it.
//
// Here the socket's read buffer holds at most 64 KiB and the reply's at most its read buffer
// size; when both are full nothing more is read, and the server is held back by TCP. So a view
// that reads a body through readyRead and aborts past its cap has the network layer holding
// little more than 128 KiB of it, whatever the framing (a length, chunks, or up to the close).
//
// What the reply does: HTTP/1.1 GET with "Connection: close" and no compression asked for; no
// proxy; https with the system's certificates, any certificate error fails; the answer read as
// PageResponse.h says (status line and headers bounded, 1xx skipped, a length, chunks or up to
// the close); redirects (301, 302, 303, 307, 308) told through redirected() and followed on
// redirectAllowed() within the request's maximum, under the user-verified policy (any other
// policy answers the redirect itself); the request's transfer timeout; status 400 and above an
// error, as Qt's reply has it.
#pragma once

#include <QNetworkAccessManager>

namespace pexadu {

class PageFetcher : public QNetworkAccessManager {
    Q_OBJECT
public:
    explicit PageFetcher(QObject* parent = nullptr);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;
};

}  // namespace pexadu
