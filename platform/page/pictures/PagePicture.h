// A page's picture, decoded as the page views decode it: the format told by its first bytes only
// (JPEG, PNG or GIF; anything else, whatever its name or content type, shows as missing), the file
// walked before its decoder sees it (JpegScans.h, PngChunks.h, GifBlocks.h), then decoded by that
// format's own decoder, chosen by name and never by a guess from the content, within the side
// limit, the page's pixel budget and an allocation limit. So a picture costs what its pixels cost.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <atomic>

namespace pexadu {

enum class PictureFormat { None, Jpeg, Png, Gif };

PictureFormat PictureFormatOf(QByteArrayView bytes);

// What a picture let its decoder do, as the walks count it: tests and fuzz targets hold it against
// the picture's pixels.
struct PictureWork {
    qint64 declaredPixels = 0;  // the header's width times height (a GIF's: its logical screen's)
    qint64 inflatedBytes = 0;   // a PNG's zlib stream as passed on, inflated
    qint64 codePixels = 0;      // the pixels a GIF's passed LZW codes make
};

// The picture, or a null one. A picture whose header is within the side limit and the pixels
// left has its declared pixels taken from pixelsLeft before it is decoded, whether it then shows
// or not. work, when given, gets what the decoder was let do. Once cancelled is set (from any
// thread), a PNG's walk ends within a row (PngRows.h), the decoder's next read fails
// (CancellableBytes.h), and the picture is dropped.
QImage DecodePagePicture(const QByteArray& bytes, qint64& pixelsLeft, PictureWork* work = nullptr,
                         const std::atomic<bool>* cancelled = nullptr);

}  // namespace pexadu
