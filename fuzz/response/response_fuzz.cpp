// libFuzzer target for the reading of an HTTP answer (platform/page/PageResponse.h), driven as the
// page views' reply and a view drive it: the answer arrives in pieces, the reply's buffer holds
// at most its read buffer, the view takes the body up to the page cap and aborts past it, and a
// redirect to a web address is followed, its answer being the bytes that come next. A server
// may keep sending after the input: the reading must still end, within the cap, whatever the
// framing said (a chunk of 2^60 bytes among them). The replay form fails an input that takes
// too long or too much memory (ReplayMain.cpp).
// Input: one byte of options, then the bytes the server sends. Options: the low three bits pick
// the piece that arrives at a time in the first 64 KiB, where the framing is (1, 2, 7, 64, 1000,
// 4096, 65536 bytes, all at once; past them 64 KiB at a time, as a socket's buffer has); the
// next two the reply's read buffer (64 KiB as the view sets it, 4 KiB, 512 bytes, none); 0x20 a
// server that keeps sending 'x' after the input. The bytes may ask for repetition as Repeats.h
// reads it (headers of many lines, many small chunks), up to 2 MiB.
#include <QBuffer>
#include <QByteArray>
#include <QUrl>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "fuzz/Repeats.h"
#include "platform/page/PageResponse.h"
#include "platform/WebView.h"

namespace {

using pexadu::PageResponse;

// The socket's own buffer in the reply, when the reply's read buffer sets no room.
constexpr qint64 kSocketBufferBytes = 64 * 1024;

// The bytes on the connection, as they arrive.
class Connection {
public:
    Connection(QByteArray input, qint64 piece, bool endless) : input_(std::move(input)), piece_(piece), endless_(endless)
    {
        device_.open(QIODevice::ReadOnly);
    }
    QIODevice& device() { return device_; }
    qint64 arrived() const { return device_.buffer().size(); }
    // Another piece arrived; false when the server has closed.
    bool arrive()
    {
        if (sent_ < input_.size()) {
            const qint64 piece = sent_ < kSocketBufferBytes ? piece_ : kSocketBufferBytes;
            const qsizetype n = std::min<qsizetype>(piece, input_.size() - sent_);
            device_.buffer().append(input_.sliced(sent_, n));
            sent_ += n;
            return true;
        }
        if (!endless_) return false;
        device_.buffer().append(QByteArray(kSocketBufferBytes, 'x'));
        return true;
    }

private:
    QByteArray input_;
    qsizetype sent_ = 0;
    qint64 piece_;
    bool endless_;
    QBuffer device_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    static constexpr qint64 kPieces[] = {1, 2, 7, 64, 1000, 4096, 65536, 1 << 30};
    static constexpr qint64 kReadBuffers[] = {64 * 1024, 4096, 512, 0};
    const qint64 piece = kPieces[data[0] & 7];
    const qint64 readBuffer = kReadBuffers[(data[0] >> 3) & 3];
    Connection connection(
        pexadu::fuzz::Expanded(QByteArrayView(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)), 2 << 20),
        piece, (data[0] & 0x20) != 0);
    const qint64 cap = pexadu::webview::kMaxPageBytes;

    PageResponse response;
    response.begin();
    QUrl url(QStringLiteral("http://127.0.0.1/ad.html"));
    int redirects = 0;
    QByteArray held;  // the reply's buffer
    QByteArray body;  // what the view gathered
    for (;;) {
        const qint64 room = readBuffer > 0 ? readBuffer - held.size() : kSocketBufferBytes;
        const PageResponse::Step step = response.next(connection.device(), held, room);
        if (readBuffer > 0 && held.size() > readBuffer) std::abort();
        if (step == PageResponse::Step::Wait) {
            if (!connection.arrive()) break;
        } else if (step == PageResponse::Step::Full || step == PageResponse::Step::Body) {
            // The view reads what the reply holds, one byte past its cap at most, and aborts there.
            body.append(held.left(cap + 1 - body.size()));
            held.clear();
            if (body.size() > cap) break;
        } else if (step == PageResponse::Step::Final) {
            const int status = response.status();
            if ((status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
                !response.location().isEmpty()) {
                const QUrl target = url.resolved(QUrl::fromEncoded(response.location()));
                if (++redirects > pexadu::webview::kMaxRedirects || !pexadu::webview::IsWebAddress(target)) break;
                url = target;
                response.begin();
                held.clear();
                continue;
            }
            if (!response.frameBody() || response.total() > cap) break;
        } else if (step == PageResponse::Step::Status) {
            if (response.status() < 100 || response.status() > 999) std::abort();
        } else {
            break;  // Done or Failed
        }
        if (response.received() > connection.arrived()) std::abort();
    }
    return 0;
}
