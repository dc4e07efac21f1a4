#include "platform/page/PageResponse.h"

#include <QIODevice>
#include <QList>
#include <algorithm>
#include <limits>

namespace pexadu {
namespace {

// The status line and the headers together, and the trailers after the last chunk.
constexpr qint64 kMaxHeaderBytes = 64 * 1024;
// One line of them, or one chunk-size line.
constexpr qint64 kMaxLineBytes = 8 * 1024;
// 1xx answers skipped before the real one.
constexpr int kMaxInterimAnswers = 8;
// The chunk-size lines and the line ends after the chunks' data, all of an answer's together. A
// server that sends chunks of one byte (or long extensions) has the reply read six bytes or more
// for each byte of body: the view's cap on the body then never comes, and the window's thread
// parses framing for as long as the fetch may run. A page's body stops at 1 MiB; its framing
// may take as much again.
constexpr qint64 kMaxFramingBytes = 1024 * 1024;

// A chunk's size: hexadecimal digits, then extensions after ';' (ignored). -1 when it is none.
qint64 ChunkSize(const QByteArray& line)
{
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
        if (size > (std::numeric_limits<qint64>::max() >> 4)) return -1;
        size = size * 16 + value;
    }
    return size;
}

// A length's value, the header's spaces around it trimmed: decimal digits alone (no sign, no
// space inside, nothing else), as HTTP writes it. -1 when it is none, or past 63 bits.
qint64 ContentLength(const QByteArray& value)
{
    if (value.isEmpty()) return -1;
    qint64 length = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') return -1;
        const int digit = c - '0';
        if (length > (std::numeric_limits<qint64>::max() - digit) / 10) return -1;
        length = length * 10 + digit;
    }
    return length;
}

}  // namespace

void PageResponse::begin()
{
    stage_ = Stage::StatusLine;
    line_.clear();
    headerBytes_ = 0;
    interim_ = 0;
}

bool PageResponse::readsToClose() const { return stage_ == Stage::Body && bodyLeft_ < 0; }

bool PageResponse::readsLines() const
{
    return stage_ == Stage::StatusLine || stage_ == Stage::Headers || stage_ == Stage::ChunkSize ||
           stage_ == Stage::ChunkEnd || stage_ == Stage::Trailers;
}

PageResponse::Step PageResponse::fail(const char* text)
{
    stage_ = Stage::Failed;
    failure_ = QString::fromLatin1(text);
    return Step::Failed;
}

PageResponse::Step PageResponse::next(QIODevice& in, QByteArray& body, qint64 room)
{
    for (;;) {
        if (stage_ == Stage::Done) return Step::Done;
        if (stage_ == Stage::Failed) return Step::Failed;
        if (!readsLines()) return readBody(in, body, room);
        bool complete = false;
        if (!readLine(in, complete)) return Step::Failed;
        if (!complete) return Step::Wait;
        const QByteArray line = std::exchange(line_, QByteArray()).trimmed();
        if (const Step step = takeLine(line); step != Step::Wait) return step;
    }
}

// Appends to line_ up to its newline; false when the line or the headers grew too long.
bool PageResponse::readLine(QIODevice& in, bool& complete)
{
    char buffer[1024];
    while (in.bytesAvailable() > 0) {
        const qint64 n = in.readLine(buffer, sizeof buffer);
        if (n <= 0) break;
        line_.append(buffer, n);
        headerBytes_ += n;
        if (line_.size() > kMaxLineBytes || headerBytes_ > kMaxHeaderBytes) {
            fail("Header too long");
            return false;
        }
        if (stage_ == Stage::ChunkSize || stage_ == Stage::ChunkEnd) framingBytes_ += n;
        if (framingBytes_ > kMaxFramingBytes) {
            fail("Chunk framing too long");
            return false;
        }
        if (line_.endsWith('\n')) {
            complete = true;
            return true;
        }
    }
    return true;
}

PageResponse::Step PageResponse::readBody(QIODevice& in, QByteArray& body, qint64 room)
{
    if (room <= 0) return Step::Full;
    qint64 wanted = std::min(room, in.bytesAvailable());
    if (stage_ == Stage::ChunkData) wanted = std::min(wanted, chunkLeft_);
    if (stage_ == Stage::Body && bodyLeft_ >= 0) wanted = std::min(wanted, bodyLeft_);
    if (wanted <= 0) return Step::Wait;
    const QByteArray bytes = in.read(wanted);
    if (bytes.isEmpty()) return Step::Wait;
    body += bytes;
    received_ += bytes.size();
    if (stage_ == Stage::ChunkData) {
        chunkLeft_ -= bytes.size();
        if (chunkLeft_ == 0) stage_ = Stage::ChunkEnd;
    } else if (bodyLeft_ >= 0) {
        bodyLeft_ -= bytes.size();
        if (bodyLeft_ == 0) stage_ = Stage::Done;
    }
    return Step::Body;
}

PageResponse::Step PageResponse::takeLine(const QByteArray& line)
{
    switch (stage_) {
    case Stage::StatusLine: {
        // "HTTP/1.1 200 OK"
        const QList<QByteArray> parts = line.split(' ');
        bool number = false;
        const int status = parts.size() >= 2 ? parts[1].toInt(&number) : 0;
        if (!line.startsWith("HTTP/1.") || !number || parts[1].size() != 3 || status < 100)
            return fail("Not an HTTP answer");
        status_ = status;
        reason_ = line.mid(line.indexOf(' ', line.indexOf(' ') + 1) + 1);
        stage_ = Stage::Headers;
        headers_.clear();
        return Step::Status;
    }
    case Stage::Headers:
        if (!line.isEmpty()) {
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) return fail("Bad header line");
            headers_.emplace_back(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
            return Step::Wait;
        }
        return headersDone();
    case Stage::ChunkSize: {
        const qint64 size = ChunkSize(line);
        if (size < 0) return fail("Bad chunk size");
        chunkLeft_ = size;
        stage_ = size == 0 ? Stage::Trailers : Stage::ChunkData;
        // The header cap counts each frame line alone, and the trailers from here on.
        headerBytes_ = 0;
        return Step::Wait;
    }
    case Stage::ChunkEnd:
        // Counted with the size line that follows, whose end resets the count: two short lines.
        if (!line.isEmpty()) return fail("Bad chunk end");
        stage_ = Stage::ChunkSize;
        return Step::Wait;
    case Stage::Trailers:
        if (line.isEmpty()) stage_ = Stage::Done;
        return Step::Wait;
    default:
        return Step::Wait;
    }
}

PageResponse::Step PageResponse::headersDone()
{
    if (status_ < 200) {
        // An interim answer (100 Continue, 103 Early Hints): the real one follows.
        if (status_ == 101 || ++interim_ > kMaxInterimAnswers) return fail("No final answer");
        stage_ = Stage::StatusLine;
        return Step::Wait;
    }
    headerBytes_ = 0;
    transferEncoding_.clear();
    contentLength_.reset();
    location_.clear();
    for (const auto& [name, value] : headers_) {
        const QByteArray key = name.toLower();
        if (key == "transfer-encoding") transferEncoding_ = value.toLower();
        if (key == "content-length") {
            if (contentLength_ && *contentLength_ != value) return fail("Two lengths");
            contentLength_ = value;
        }
        if (key == "location") location_ = value;
    }
    // Read on only once the caller has framed the body.
    stage_ = Stage::Done;
    return Step::Final;
}

bool PageResponse::frameBody()
{
    total_ = -1;
    received_ = 0;
    framingBytes_ = 0;
    if (status_ == 204 || status_ == 304) {
        stage_ = Stage::Done;
    } else if (!transferEncoding_.isEmpty()) {
        // Chunks when chunked is the last coding; any other framing runs up to the close.
        stage_ = transferEncoding_.trimmed().endsWith("chunked") ? Stage::ChunkSize : Stage::Body;
        bodyLeft_ = -1;
    } else if (contentLength_) {
        // An empty length is a broken one too, not a missing one: the body does not run to the close.
        const qint64 length = ContentLength(*contentLength_);
        if (length < 0) {
            fail("Bad length");
            return false;
        }
        total_ = length;
        bodyLeft_ = length;
        stage_ = length == 0 ? Stage::Done : Stage::Body;
    } else {
        stage_ = Stage::Body;
        bodyLeft_ = -1;
    }
    return true;
}

}  // namespace pexadu
