#include "platform/PagePicture.h"

#include <QBuffer>
#include <QImageReader>
#include <cstring>

#include "platform/GifBlocks.h"
#include "platform/JpegScans.h"
#include "platform/PngChunks.h"
#include "platform/WebView.h"

namespace pexadu {
namespace {

bool StartsWith(QByteArrayView bytes, const char* head, std::size_t length)
{
    return std::size_t(bytes.size()) >= length && std::memcmp(bytes.data(), head, length) == 0;
}

// What reaches the decoder of the format, or nothing; for a JPEG, its scans too.
QByteArray Walked(PictureFormat format, const QByteArray& bytes, qint64 pixelsLeft, int& scans, PictureWork* work)
{
    switch (format) {
    case PictureFormat::Jpeg: {
        // Its scans decide the decoder's work more than its size does. A cut-off file keeps the
        // scans it has; one whose markers cannot be walked goes.
        const jpeg::ScanCount count = jpeg::CountScans(bytes, webview::kMaxPictureScans);
        scans = count.scans;
        return count.walk == jpeg::Walk::Complete || count.walk == jpeg::Walk::Truncated ? bytes : QByteArray();
    }
    case PictureFormat::Png: {
        pngwalk::Walked walked = pngwalk::KeepDrawingChunks(bytes, webview::kMaxPictureSide, pixelsLeft);
        return walked.walk == pngwalk::Walk::Complete ? std::move(walked.kept) : QByteArray();
    }
    case PictureFormat::Gif: {
        gifwalk::Walked walked = gifwalk::KeepDrawingBlocks(bytes);
        // Counted again on what passes, so that the count tells what the decoder gets.
        if (work) work->codePixels = gifwalk::CodePixels(walked.kept);
        return walked.walk == gifwalk::Walk::TooManyBlocks ? QByteArray() : std::move(walked.kept);
    }
    case PictureFormat::None:
        break;
    }
    return {};
}

}  // namespace

PictureFormat PictureFormatOf(QByteArrayView bytes)
{
    if (StartsWith(bytes, "\xFF\xD8\xFF", 3)) return PictureFormat::Jpeg;
    if (StartsWith(bytes, "\x89PNG\r\n\x1A\n", 8)) return PictureFormat::Png;
    if (StartsWith(bytes, "GIF87a", 6) || StartsWith(bytes, "GIF89a", 6)) return PictureFormat::Gif;
    return PictureFormat::None;
}

QImage DecodePagePicture(const QByteArray& bytes, qint64& pixelsLeft, PictureWork* work)
{
    const PictureFormat format = PictureFormatOf(bytes);
    QBuffer buffer;
    int scans = 1;
    buffer.setData(Walked(format, bytes, pixelsLeft, scans, work));
    if (buffer.data().isEmpty()) return QImage();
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
    const qint64 pixels = qint64(size.width()) * size.height();
    if (work) work->declaredPixels = pixels;
    if (pixels > pixelsLeft) return QImage();
    if (format == PictureFormat::Jpeg && scans * pixels > webview::kMaxPictureScanPixels) return QImage();
    // A decoder that finds more than its header said stops at this many megabytes.
    reader.setAllocationLimit(int(webview::kMaxPictureSide * webview::kMaxPictureSide * 4 / (1024 * 1024)));
    QImage image = reader.read();
    if (image.isNull() || image.size() != size) return QImage();
    pixelsLeft -= pixels;
    return image;
}

}  // namespace pexadu
