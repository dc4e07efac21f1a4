#include "table/TableSurfacePictures.h"

#include <QPainter>

#include "table/TableSurface.h"

namespace pexadu {
namespace {

// The table shows a few hundred pictures at two or three sizes each; past these the copies are
// dropped all at once and made again as they are drawn.
constexpr std::size_t kMaxReady = 512;
constexpr qint64 kMaxReadyBytes = 24 << 20;

bool DrawnAsItIs(const QImage& picture)
{
    return picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

const QImage* ReadyPictures::get(const QImage& picture, QSize size)
{
    if (picture.isNull() || size.isEmpty()) return nullptr;
    if (size == picture.size() && DrawnAsItIs(picture)) return &picture;
    const Key key{picture.cacheKey(), size.width(), size.height()};
    if (const auto it = ready_.find(key); it != ready_.end()) return &it->second;

    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    if (bytes > kMaxReadyBytes / 4) return nullptr;  // drawn as it is rather than kept
    if (askedOnce_.size() >= kMaxReady) askedOnce_.clear();
    if (askedOnce_.insert(key).second) return nullptr;
    askedOnce_.erase(key);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return nullptr;
    image.fill(Qt::transparent);
    {
        // The picture drawn onto nothing, as the surface would draw it onto the table: a
        // stretched one scaled to the whole copy (the same nearest pixels the surface takes),
        // the colours premultiplied; blending the copy later gives the pixels drawing the
        // picture there gives. In bands, so that the scaling stays on this thread.
        QPainter painter(&image);
        const QRect all(QPoint(0, 0), size);
        PaintInBands(painter, all, kPaintBandRows, [&] {
            if (size == picture.size())
                painter.drawImage(QPoint(0, 0), picture);
            else
                painter.drawImage(all, picture);
        });
    }
    if (ready_.size() >= kMaxReady || keptBytes_ + bytes > kMaxReadyBytes) {
        ready_.clear();
        keptBytes_ = 0;
    }
    keptBytes_ += bytes;
    return &ready_.emplace(key, std::move(image)).first->second;
}

}  // namespace pexadu
