// The reading of one HTTP/1.1 answer from the bytes of its connection, apart from the socket, so
// that the page views' reply (PageFetcher.h) and a fuzz target feed it alike: a status line and
// headers of at most 64 KiB together (a line of at most 8 KiB); up to eight 1xx answers skipped;
// then the body as the headers frame it: a length (decimal digits alone), chunks (any size,
// counted in 64 bits, their framing at most 1 MiB in all, their trailers bounded as the headers
// are) or everything up to the close. It takes body bytes from the device only while its
// caller's body has room, so what a server sends beyond that stays in the device, and TCP holds
// the server back.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

class QIODevice;

namespace pexadu {

class PageResponse {
public:
    // What one step of reading came to.
    enum class Step {
        Wait,    // the device holds nothing that can be read now
        Full,    // the body has no room; nothing more is taken until some is read from it
        Status,  // a status line read (a 1xx one too): status(), reason()
        Final,   // the final answer's headers read: headers(), location(); then frameBody()
        Body,    // bytes appended to the body
        Done,    // the answer is complete
        Failed,  // the answer breaks the framing: failure()
    };

    // A new answer: its status line comes next.
    void begin();
    // Reads from in until something above happens; body bytes are appended to body while room
    // (what the caller's body may still take) is above zero.
    Step next(QIODevice& in, QByteArray& body, qint64 room);
    // After Final, unless the caller follows a redirect instead: the body's framing from the
    // headers. False (failure()) when the length does not read.
    bool frameBody();

    int status() const { return status_; }
    const QByteArray& reason() const { return reason_; }
    // The final answer's headers in their order, names as sent.
    const std::vector<std::pair<QByteArray, QByteArray>>& headers() const { return headers_; }
    // The last Location header of the final answer, or an empty text.
    const QByteArray& location() const { return location_; }
    const QString& failure() const { return failure_; }
    // The body runs up to the close: the close ends it well.
    bool readsToClose() const;
    // Body bytes taken, and the length the headers gave (-1 when none).
    qint64 received() const { return received_; }
    qint64 total() const { return total_; }

private:
    enum class Stage {
        StatusLine,  // "HTTP/1.x NNN reason"
        Headers,     // header lines up to the empty one
        Body,        // bodyLeft_ bytes, or up to the close when it is -1
        ChunkSize,   // a chunk's size line
        ChunkData,   // chunkLeft_ bytes of a chunk
        ChunkEnd,    // the empty line after a chunk's data
        Trailers,    // lines after the last chunk, up to the empty one
        Done,
        Failed,
    };

    bool readsLines() const;
    bool readLine(QIODevice& in, bool& complete);
    Step readBody(QIODevice& in, QByteArray& body, qint64 room);
    // One whole line; Wait when reading goes on with the next one.
    Step takeLine(const QByteArray& line);
    Step headersDone();
    Step fail(const char* text);

    Stage stage_ = Stage::StatusLine;
    QByteArray line_;
    qint64 headerBytes_ = 0;
    int interim_ = 0;
    int status_ = 0;
    QByteArray reason_;
    std::vector<std::pair<QByteArray, QByteArray>> headers_;
    QByteArray transferEncoding_;
    std::optional<QByteArray> contentLength_;  // none: the answer gave no length
    QByteArray location_;
    QString failure_;
    qint64 framingBytes_ = 0;
    qint64 bodyLeft_ = -1;
    qint64 chunkLeft_ = 0;
    qint64 received_ = 0;
    qint64 total_ = -1;
};

}  // namespace pexadu
