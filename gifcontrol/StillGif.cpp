#include "StillGif.h"

#include <QFile>

#include <algorithm>
#include <climits>

#include "GifReader.h"
#include "LzwDecoder.h"

namespace pexadu::gif {
namespace {

// The clean case, or a null image when the file must go to Qt's reader. The frame's indices are
// decoded straight into the picture's own pixel buffer and widened to colours in place, from the
// last pixel back, so nothing but the picture itself is touched (and the decoder's scratch, which
// one thread keeps from picture to picture).
QImage decodeClean(std::span<const std::uint8_t> bytes)
{
    const GifFile file = readGifFile(bytes);
    if (file.status != ReadStatus::Ok || file.frames.size() != 1 || bytes.size() < 10) return {};
    const GifFrame& f = file.frames.front();
    const FrameBlock& block = file.blocks.front();
    // The logical screen as the header gives it: Qt's reader makes the picture that size.
    const int screenWidth = bytes[6] | bytes[7] << 8;
    const int screenHeight = bytes[8] | bytes[9] << 8;
    if (f.left != 0 || f.top != 0 || f.width != screenWidth || f.height != screenHeight ||
        block.fileWidth != f.width || block.fileHeight != f.height)
        return {};
    const auto t = static_cast<std::size_t>(f.table);
    if (t >= file.palettes.size()) return {};
    const ColourTable& table = file.palettes[t];

    QImage image(f.width, f.height, f.transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const auto count = static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height);
    if (image.isNull() || static_cast<std::size_t>(image.sizeInBytes()) != count * 4) return {};
    auto* pixels = reinterpret_cast<std::uint32_t*>(image.bits());
    auto* indices = reinterpret_cast<std::uint8_t*>(pixels);
    thread_local LzwScratch scratch;
    if (decodeImage(bytes, block, f.interlaced, indices, scratch) != DecodeStatus::Ok) return {};

    // Opaque colours; the transparent index keeps its colour at alpha 0, as Qt's reader leaves it.
    std::uint32_t colours[256];
    bool known[256];
    for (int i = 0; i < 256; ++i) {
        known[i] = i < table.count;
        colours[i] = known[i] ? 0xFF000000u | table.colours[static_cast<std::size_t>(i)] : 0u;
    }
    if (f.transparent) colours[f.transparentIndex] &= 0x00FFFFFFu;
    // Pixel i takes bytes 4i..4i+3, at or past index i: going down, no index is overwritten
    // before it is read.
    for (std::size_t i = count; i-- > 0;) {
        const std::uint8_t index = indices[i];
        if (!known[index]) return {};
        pixels[i] = colours[index];
    }
    return image;
}

}  // namespace

QImage readStillGif(std::span<const std::uint8_t> bytes)
{
    QImage image = decodeClean(bytes);
    if (!image.isNull()) return image;
    return QImage::fromData(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX)), "GIF");
}

QImage readStillGif(const QByteArray& bytes)
{
    return readStillGif(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                      static_cast<std::size_t>(bytes.size())));
}

QImage readStillGifFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // A compiled-in picture is read where it lies (a mapped file likewise), not copied first.
    const qint64 size = file.size();
    if (size > 0) {
        if (const uchar* data = file.map(0, size)) {
            QImage image = readStillGif(std::span<const std::uint8_t>(data, static_cast<std::size_t>(size)));
            file.unmap(const_cast<uchar*>(data));
            return image;
        }
    }
    return readStillGif(file.readAll());
}

}  // namespace pexadu::gif
