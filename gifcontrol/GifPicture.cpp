/*
 * Makes a picture from GIF data if Qt's GIF reader can decode an image from it, and otherwise
 * returns a default one.
 */
#include "GifPicture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace pexadu::gif {

GifPicture GifPicture::fromGifBytes(const QByteArray& bytes)
{
    GifPicture picture;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return picture;
    QImageReader reader(&buffer, "gif");
    QImage image = reader.read();
    if (image.isNull()) return picture;
    // Set only after a successful decode, so bytes and image are filled together.
    picture.bytes_ = bytes;
    picture.image_ = std::move(image);
    return picture;
}

GifPicture GifPicture::fromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return fromGifBytes(file.readAll());
}

}  // namespace pexadu::gif
