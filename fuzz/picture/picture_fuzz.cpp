// libFuzzer target for a page's picture as the page views decode it: the format gate, the walks
// (JPEG scans, PNG chunks, GIF blocks) and Qt's own decoders, on a page's whole pixel budget. A
// picture is charged its header's pixels before it is decoded or nothing; one that decodes stays
// within the side limit, is charged exactly its pixels, keeps no text when it is a PNG or a GIF,
// and is refused, uncharged, by a budget one pixel short of it.
// Nothing is kept from one input to the next.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/PagePicture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The view takes no more of a picture.
    if (size > (std::size_t(1) << 20)) return 0;
    // Not copied: a read past the input is a read past the fuzzer's own buffer.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    constexpr qint64 kBudget = 2 * 1024 * 1024;
    qint64 left = kBudget;
    pexadu::PictureWork work;
    const QImage image = pexadu::DecodePagePicture(bytes, left, &work);
    // A picture is charged its declared pixels before it is decoded, or nothing.
    if (work.declaredPixels < 0) std::abort();
    if (left != kBudget && (left != kBudget - work.declaredPixels || left < 0)) std::abort();
    if (image.isNull()) return 0;
    const qint64 pixels = qint64(image.width()) * image.height();
    if (image.width() > 1024 || image.height() > 1024 || pixels != work.declaredPixels || left != kBudget - pixels)
        std::abort();
    if (pexadu::PictureFormatOf(bytes) != pexadu::PictureFormat::Jpeg && !image.textKeys().isEmpty()) std::abort();
    qint64 shortBudget = pixels - 1;
    if (!pexadu::DecodePagePicture(bytes, shortBudget).isNull() || shortBudget != pixels - 1) std::abort();
    return 0;
}
