// File layout of a GIF89a with one image:
//
//   "GIF89a"  width:u16le height:u16le  flags  background  aspect
//   global colour table (2^(n+1) RGB triples)
//   [21 F9 04 flags delay:u16le transparent-index 00]   when see-through
//   2C  left:u16le top:u16le width:u16le height:u16le  00
//   LZW data (encodeLzw)
//   3B
#include "GifWriter.h"

namespace pexadu::art {
namespace {

void putU16(QByteArray &out, int value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

// Exponent n of a table with 2^(n+1) entries that holds the given number of colours.
int tableExponent(std::size_t colours)
{
    int n = 0;
    while ((std::size_t(2) << n) < colours)
        ++n;
    return n;
}

} // namespace

QByteArray writeGif(const IndexedPicture &picture)
{
    QByteArray out("GIF89a");
    putU16(out, picture.width);
    putU16(out, picture.height);
    const int exponent = tableExponent(picture.palette.size());
    out.append(static_cast<char>(0x80 | (7 << 4) | exponent));
    out.append(static_cast<char>(picture.transparentIndex >= 0 ? picture.transparentIndex : 0));
    out.append('\0');
    const int entries = 2 << exponent;
    for (int i = 0; i < entries; ++i) {
        const QRgb rgb = std::size_t(i) < picture.palette.size() ? picture.palette[std::size_t(i)] : qRgb(0, 0, 0);
        out.append(static_cast<char>(qRed(rgb)));
        out.append(static_cast<char>(qGreen(rgb)));
        out.append(static_cast<char>(qBlue(rgb)));
    }
    if (picture.transparentIndex >= 0) {
        out.append("\x21\xF9\x04", 3);
        out.append(static_cast<char>(0x01)); // no disposal, transparent colour given
        putU16(out, 0);
        out.append(static_cast<char>(picture.transparentIndex));
        out.append('\0');
    }
    out.append(static_cast<char>(0x2C));
    putU16(out, 0);
    putU16(out, 0);
    putU16(out, picture.width);
    putU16(out, picture.height);
    out.append('\0');
    // Codes must hold every index; GIF never uses fewer than 2 bits.
    out.append(encodeLzw(picture.pixels, std::max(2, exponent + 1)));
    out.append(static_cast<char>(0x3B));
    return out;
}

QByteArray writeGif(const QImage &image)
{
    return writeGif(quantise(image));
}

} // namespace pexadu::art
