// libFuzzer target for a page's picture as the page views decode it: the format gate, the walks
// (JPEG scans, PNG chunks, GIF blocks) and Qt's own decoders, on a page's whole pixel budget. A
// picture is charged its header's pixels before it is decoded or nothing; one that decodes stays
// within the side limit, is charged exactly its pixels, keeps no text, and is refused, uncharged,
// by a budget one pixel short of it. Every PNG the walk lets through is written in the one form
// (read by the tests' own reader, which counts its rows from its header and inflates its stream
// with zlib), holds the rows the decode reports, and is written the same when walked again. A
// GIF's walked first image is read here again, on its own (not with the
// walk's code): no LZW code the decoder gets may start past the image's last pixel, be outside the
// table, come after more than eight clear codes in a row or after the end code; its codes make the
// pixels the decode reports, and the image is no wider or taller than the picture shown. Nothing
// is kept from one input to the next.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/page/pictures/GifBlocks.h"
#include "platform/page/pictures/PagePicture.h"
#include "platform/page/pictures/PngChunks.h"
#include "tests/support/PngOutputForm.h"

namespace {

constexpr qint64 kBudget = 2 * 1024 * 1024;

// The PNG the walk wrote, read by a reader of the tests' own (tests/support/PngOutputForm.h): in
// the one form, its rows counted there what the decode reports, and walked again to the same bytes.
// A PNG the walk refused reports no rows.
void CheckPngStream(const QByteArray& bytes, const pexadu::PictureWork& work)
{
    const pexadu::pngwalk::Walked walked = pexadu::pngwalk::WriteAfresh(bytes, 1024, kBudget);
    if (walked.walk != pexadu::pngwalk::Walk::Complete) {
        if (work.inflatedBytes != 0) std::abort();
        return;
    }
    const pexadu::pngform::Form form = pexadu::pngform::ReadForm(walked.written);
    if (!form.fault.empty() || form.rowBytes != work.inflatedBytes) std::abort();
    const pexadu::pngwalk::Walked again = pexadu::pngwalk::WriteAfresh(walked.written, 1024, kBudget);
    if (again.walk != pexadu::pngwalk::Walk::Complete || again.written != walked.written) std::abort();
}

struct FirstImage {
    int width = 0, height = 0;
    qint64 codePixels = 0;  // what its LZW codes make
};

// The first image of a walked GIF (header, drawing blocks, trailer), its codes followed by a table
// of string lengths of this file's own. Aborts on a code the walk should not have passed.
FirstImage FirstImageOf(const QByteArray& gif)
{
    FirstImage image;
    const auto* d = reinterpret_cast<const unsigned char*>(gif.constData());
    const qsizetype n = gif.size();
    if (n < 13) return image;
    qsizetype at = 13 + ((d[10] & 0x80) ? qsizetype(3) << ((d[10] & 7) + 1) : 0);
    // Past the extensions before the image.
    while (at + 1 < n && d[at] == 0x21) {
        at += 2;
        while (at < n && d[at] != 0) at += 1 + d[at];
        ++at;
    }
    if (at + 10 > n || d[at] != 0x2C) return image;
    image.width = d[at + 5] | d[at + 6] << 8;
    image.height = d[at + 7] | d[at + 8] << 8;
    const qint64 pixels = qint64(image.width) * image.height;
    at += 10 + ((d[at + 9] & 0x80) ? qsizetype(3) << ((d[at + 9] & 7) + 1) : 0);
    if (at >= n) return image;
    const int codeSize = d[at++];
    if (codeSize < 2 || codeSize > 8) std::abort();
    const int clear = 1 << codeSize;
    int length[4096];
    for (int k = 0; k < clear; ++k) length[k] = 1;
    int width = codeSize + 1, next = clear + 2, previous = 0, clears = 0;
    qint64 made = 0;
    std::uint32_t bits = 0;
    int held = 0;
    while (at < n && d[at] != 0) {
        const qsizetype end = std::min(n, at + 1 + d[at]);
        for (++at; at < end; ++at) {
            bits |= std::uint32_t(d[at]) << held;
            held += 8;
            while (held >= width) {
                const int code = int(bits & ((1u << width) - 1));
                bits >>= width;
                held -= width;
                if (code == clear) {
                    if (++clears > 8) std::abort();
                    width = codeSize + 1;
                    next = clear + 2;
                    previous = 0;
                    continue;
                }
                if (code == clear + 1) {
                    // Nothing after the end code's byte but the terminator.
                    if (at + 1 != end || (end < n && d[end] != 0)) std::abort();
                    image.codePixels = made;
                    return image;
                }
                // A code after the image's last pixel, or one the table does not hold.
                if (made >= pixels || code > next || (code >= clear && previous == 0)) std::abort();
                clears = 0;
                const int own = code == next ? previous + 1 : length[code];
                if (previous != 0 && next < 4096) {
                    length[next] = previous + 1;
                    if (++next == 1 << width && width < 12) ++width;
                }
                previous = own;
                made += own;
            }
        }
    }
    image.codePixels = made;
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The view takes no more of a picture.
    if (size > (std::size_t(1) << 20)) return 0;
    // Not copied: a read past the input is a read past the fuzzer's own buffer.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    qint64 left = kBudget;
    pexadu::PictureWork work;
    const QImage image = pexadu::DecodePagePicture(bytes, left, &work);
    if (pexadu::PictureFormatOf(bytes) == pexadu::PictureFormat::Png) CheckPngStream(bytes, work);
    const bool gif = pexadu::PictureFormatOf(bytes) == pexadu::PictureFormat::Gif;
    const FirstImage first = gif ? FirstImageOf(pexadu::gifwalk::KeepDrawingBlocks(bytes).kept) : FirstImage();
    if (work.codePixels != first.codePixels) std::abort();
    // A picture is charged its declared pixels before it is decoded, or nothing.
    if (work.declaredPixels < 0) std::abort();
    if (left != kBudget && (left != kBudget - work.declaredPixels || left < 0)) std::abort();
    if (image.isNull()) return 0;
    const qint64 pixels = qint64(image.width()) * image.height();
    if (image.width() > 1024 || image.height() > 1024 || pixels != work.declaredPixels || left != kBudget - pixels)
        std::abort();
    if (!image.textKeys().isEmpty()) std::abort();
    if (first.width > image.width() || first.height > image.height()) std::abort();
    qint64 shortBudget = pixels - 1;
    if (!pexadu::DecodePagePicture(bytes, shortBudget).isNull() || shortBudget != pixels - 1) std::abort();
    return 0;
}
