// The picture object of the AnimatedGIF property: a GIF file held as its bytes,
// with the image Qt's own GIF reader (the "system picture loader") makes of it.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace pexadu::gif {

class GifPicture {
public:
    GifPicture() = default;  // the empty object ("Nothing")

    // A picture made from GIF bytes; empty when Qt's GIF reader cannot read them.
    static GifPicture fromGifBytes(const QByteArray& bytes);
    static GifPicture fromFile(const QString& path);

    bool isEmpty() const { return bytes_.isEmpty(); }
    // The GIF file the picture was made from (taken from the picture's saved form).
    const QByteArray& gifBytes() const { return bytes_; }
    // The first frame as Qt's GIF reader decodes it.
    const QImage& image() const { return image_; }

private:
    QByteArray bytes_;
    QImage image_;
};

}  // namespace pexadu::gif
