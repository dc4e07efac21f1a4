// A still GIF picture as a QImage, decoded by the control's own decoder: the first frame as Qt's
// GIF reader gives it (Format_ARGB32 with the transparent index at 0x00000000 when the frame has
// one, Format_RGB32 otherwise), without loading an image plug-in or copying through a device.
// A file that is not a clean one-frame picture covering its canvas with colours from its table
// (damage, several frames, a smaller frame, an index past the table) is read by Qt's reader
// instead, so the picture is always the one Qt's reader gives.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <span>

namespace pexadu::gif {

QImage readStillGif(std::span<const std::uint8_t> bytes);
QImage readStillGif(const QByteArray& bytes);
// A file or a resource (":/..."); a null image when it cannot be read.
QImage readStillGifFile(const QString& path);

}  // namespace pexadu::gif
