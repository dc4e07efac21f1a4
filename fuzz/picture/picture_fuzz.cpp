// libFuzzer target for a page's picture as the page views decode it: the format gate, the walks
// (JPEG scans, PNG chunks, GIF blocks) and Qt's own decoders, on a page's whole pixel budget. A
// picture is charged its header's pixels before it is decoded or nothing; one that decodes stays
// within the side limit, is charged exactly its pixels, keeps no text, and is refused, uncharged,
// by a budget one pixel short of it. For every PNG the walk lets through, the IDATs it passed
// inflate (counted here, from its kept chunks) to no more than the rows of its header need, and
// to what the walk says. The GIF the walk writes is read by the tests' reader of its form, not
// with the walk's code: it is in the one form (one control block of 4, one image, full sub-blocks,
// no LZW code past the image's last pixel, outside the table, after more than eight clear codes in
// a row or after the end code), its codes make the pixels the decode reports, the image is no
// wider or taller than the picture shown, and a walk of it writes it again alike. Nothing is kept
// from one input to the next.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/page/pictures/GifBlocks.h"
#include "platform/page/pictures/PagePicture.h"
#include "platform/page/pictures/PngChunks.h"
#include "tests/support/GifOutputForm.h"

namespace {

constexpr qint64 kBudget = 2 * 1024 * 1024;

quint32 BigEndian32(const unsigned char* at)
{
    return (quint32(at[0]) << 24) | (quint32(at[1]) << 16) | (quint32(at[2]) << 8) | quint32(at[3]);
}

// The bytes the rows of a PNG header's picture take in its zlib stream, the pixels of each pass
// counted one by one: a filter byte and the pass's row of pixels, packed, for each row.
qint64 RowsOfHeader(const unsigned char* header)
{
    const qint64 width = BigEndian32(header);
    const qint64 height = BigEndian32(header + 4);
    static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    const qint64 bits = qint64(header[8]) * (header[9] < 7 ? kChannels[header[9]] : 0);
    static constexpr int kFirstX[7] = {0, 4, 0, 2, 0, 1, 0}, kFirstY[7] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr int kStepX[7] = {8, 8, 4, 4, 2, 2, 1}, kStepY[7] = {8, 8, 8, 4, 4, 2, 2};
    const bool interlaced = header[12] == 1;
    qint64 total = 0;
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        qint64 columns = 0, rows = 0;
        for (qint64 x = interlaced ? kFirstX[pass] : 0; x < width; x += interlaced ? kStepX[pass] : 1) ++columns;
        for (qint64 y = interlaced ? kFirstY[pass] : 0; y < height; y += interlaced ? kStepY[pass] : 1) ++rows;
        if (columns > 0) total += rows * (1 + (columns * bits + 7) / 8);
    }
    return total;
}

// The PNG walk's kept chunks read here: the IDATs' data joined in order and inflated as libpng
// inflates it (the window its header names) until it ends or fails, or one byte past most.
void CheckPngStream(const QByteArray& bytes, const pexadu::PictureWork& work)
{
    const pexadu::pngwalk::Walked walked = pexadu::pngwalk::KeepDrawingChunks(bytes, 1024, kBudget);
    if (walked.walk != pexadu::pngwalk::Walk::Complete) {
        if (work.inflatedBytes != 0) std::abort();
        return;
    }
    const auto* kept = reinterpret_cast<const unsigned char*>(walked.kept.constData());
    const qsizetype size = walked.kept.size();
    if (size < 8 + 25 || std::memcmp(kept + 12, "IHDR", 4) != 0) std::abort();
    const qint64 most = RowsOfHeader(kept + 16);
    QByteArray stream;
    for (qsizetype at = 8; at + 12 <= size;) {
        const qsizetype length = BigEndian32(kept + at);
        if (length > size - at - 12) std::abort();
        if (std::memcmp(kept + at + 4, "IDAT", 4) == 0)
            stream.append(reinterpret_cast<const char*>(kept + at + 8), length);
        at += 12 + length;
    }
    z_stream z{};
    if (inflateInit2(&z, 0) != Z_OK) std::abort();
    z.next_in = reinterpret_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    qint64 inflated = 0;
    int status = Z_OK;
    unsigned char sink[16384];
    while (status == Z_OK && inflated <= most) {
        z.next_out = sink;
        z.avail_out = sizeof sink;
        status = inflate(&z, Z_NO_FLUSH);
        inflated += qint64(sizeof sink - z.avail_out);
    }
    inflateEnd(&z);
    if (inflated > most || inflated != work.inflatedBytes) std::abort();
}

// The GIF the walk wrote, read by the tests' reader of its form (tests/support/GifOutputForm.h),
// which shares nothing with the walk: in the one form, its codes making the pixels the decode
// reports, its image no wider or taller than the picture shown, and written again alike by a walk
// of it.
void CheckGif(const QByteArray& bytes, const pexadu::PictureWork& work, const QImage& image)
{
    const QByteArray written = pexadu::gifwalk::KeepDrawingBlocks(bytes).kept;
    const pexadu::gifform::Form form = pexadu::gifform::Read(written);
    if (!form.fault.empty()) {
        std::fprintf(stderr, "the walk's GIF is not in the one form: %s\n", form.fault.c_str());
        std::abort();
    }
    if (form.codePixels != work.codePixels) std::abort();
    if (pexadu::gifwalk::KeepDrawingBlocks(written).kept != written) std::abort();
    if (!image.isNull() && (form.width > image.width() || form.height > image.height())) std::abort();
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
    if (pexadu::PictureFormatOf(bytes) == pexadu::PictureFormat::Gif)
        CheckGif(bytes, work, image);
    else if (work.codePixels != 0)
        std::abort();
    // A picture is charged its declared pixels before it is decoded, or nothing.
    if (work.declaredPixels < 0) std::abort();
    if (left != kBudget && (left != kBudget - work.declaredPixels || left < 0)) std::abort();
    if (image.isNull()) return 0;
    const qint64 pixels = qint64(image.width()) * image.height();
    if (image.width() > 1024 || image.height() > 1024 || pixels != work.declaredPixels || left != kBudget - pixels)
        std::abort();
    if (!image.textKeys().isEmpty()) std::abort();
    qint64 shortBudget = pixels - 1;
    if (!pexadu::DecodePagePicture(bytes, shortBudget).isNull() || shortBudget != pixels - 1) std::abort();
    return 0;
}
