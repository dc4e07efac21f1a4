#include "platform/page/pictures/PagePicture.h"

#include <QImageReader>
#include <algorithm>
#include <cstring>

#include "platform/page/pictures/CancellableBytes.h"
#include "platform/page/pictures/GifBlocks.h"
#include "platform/page/pictures/JpegScans.h"
#include "platform/page/pictures/PngChunks.h"
#include "platform/WebView.h"

namespace pexadu {
namespace {

bool StartsWith(QByteArrayView bytes, const char* head, std::size_t length)
{
    return std::size_t(bytes.size()) >= length && std::memcmp(bytes.data(), head, length) == 0;
}

// What reaches the decoder of the format, or nothing; for a JPEG, its scans too; in work, what the
// walk let the decoder do. A cancelled walk gives nothing.
QByteArray Walked(PictureFormat format, const QByteArray& bytes, qint64 pixelsLeft, int& scans, PictureWork& work,
                  const std::atomic<bool>* cancelled)
{
    switch (format) {
    case PictureFormat::Jpeg: {
        // Its scans decide the decoder's work more than its size does. A cut-off file keeps the
        // scans it has; one whose markers cannot be walked goes. Comments and application data
        // stay behind.
        jpeg::Walked walked = jpeg::KeepDrawingSegments(bytes, webview::kMaxPictureScans);
        scans = walked.scans;
        return std::move(walked.kept);
    }
    case PictureFormat::Png: {
        // The walk inflates and writes every row: a cancel ends it within a row.
        pngwalk::IsCancelled isCancelled;
        if (cancelled) isCancelled = [cancelled] { return cancelled->load(); };
        pngwalk::Walked walked = pngwalk::WriteAfresh(bytes, webview::kMaxPictureSide, pixelsLeft, isCancelled);
        work.inflatedBytes = walked.inflatedBytes;
        work.declaredPixels = walked.refusedPixels;
        return walked.walk == pngwalk::Walk::Complete ? std::move(walked.written) : QByteArray();
    }
    case PictureFormat::Gif:
        // The GIF the walk wrote, of what it read; nothing for a file it refuses.
        return gifwalk::WriteAfresh(bytes).written;
    case PictureFormat::None:
        break;
    }
    return {};
}

// The pixels a GIF's decoder makes: its logical screen, whatever size it reports. For a screen over
// ten times as wide or tall as the first image (and over 2,000) it reports the image's extent,
// which is also what it makes where the screen says 0.
qint64 GifScreenPixels(QByteArrayView gif, QSize reported)
{
    if (gif.size() < 10) return 0;
    const auto side = [&](qsizetype at, int otherwise) {
        const int value = quint8(gif[at]) | (quint8(gif[at + 1]) << 8);
        return value ? value : otherwise;
    };
    return qint64(side(6, reported.width())) * side(8, reported.height());
}

}  // namespace

PictureFormat PictureFormatOf(QByteArrayView bytes)
{
    if (StartsWith(bytes, "\xFF\xD8\xFF", 3)) return PictureFormat::Jpeg;
    if (StartsWith(bytes, "\x89PNG\r\n\x1A\n", 8)) return PictureFormat::Png;
    if (StartsWith(bytes, "GIF87a", 6) || StartsWith(bytes, "GIF89a", 6)) return PictureFormat::Gif;
    return PictureFormat::None;
}

QImage DecodePagePicture(const QByteArray& bytes, qint64& pixelsLeft, PictureWork* work,
                         const std::atomic<bool>* cancelled)
{
    const PictureFormat format = PictureFormatOf(bytes);
    CancellableBytes buffer(cancelled);
    int scans = 1;
    PictureWork uncounted;
    buffer.setData(Walked(format, bytes, pixelsLeft, scans, work ? *work : uncounted, cancelled));
    // A GIF's codes counted again on what passes, for a caller who asks: the count tells what the
    // decoder gets, whatever the walk did.
    if (work && format == PictureFormat::Gif) work->codePixels = gifwalk::CodePixels(buffer.data());
    if (buffer.data().isEmpty()) {
        // A PNG whose stream the walk inflated and refused is charged as a decoded one: its work is done.
        pixelsLeft -= (work ? *work : uncounted).declaredPixels;
        return QImage();
    }
    buffer.open(QIODevice::ReadOnly);
    // Only the decoder of that name: no other handler is asked whether it reads the bytes.
    QImageReader reader(&buffer, format == PictureFormat::Jpeg ? "jpeg" : format == PictureFormat::Png ? "png" : "gif");
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    // The header's size decides before anything is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > webview::kMaxPictureSide ||
        size.height() > webview::kMaxPictureSide)
        return QImage();
    qint64 pixels = qint64(size.width()) * size.height();
    if (format == PictureFormat::Gif) pixels = std::max(pixels, GifScreenPixels(buffer.data(), size));
    if (work) work->declaredPixels = pixels;
    if (pixels > pixelsLeft) return QImage();
    if (format == PictureFormat::Jpeg && scans * pixels > webview::kMaxPictureScanPixels) return QImage();
    // Taken before the decoder runs, whether the picture then shows or not: a page's decoding
    // work is bounded by its budget however many pictures it names and however many fail.
    pixelsLeft -= pixels;
    // The largest picture the side limit lets through, at the most bytes a pixel a decoder makes
    // (8: a PNG of 16 bits a channel decodes to 64-bit pixels); a decoder that finds more than
    // its header said stops there.
    reader.setAllocationLimit(int(qint64(webview::kMaxPictureSide) * webview::kMaxPictureSide * 8 / (1024 * 1024)));
    QImage image = reader.read();
    // A reader cut short may still hand back what it had (a JPEG's rest grey).
    if (cancelled && cancelled->load()) return QImage();
    // A GIF whose logical screen is over ten times as wide or tall as its first image reports the
    // image's size and decodes to the screen's (charged, and refused here).
    if (image.isNull() || image.size() != size) return QImage();
    return image;
}

}  // namespace pexadu
