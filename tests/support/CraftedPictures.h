// Pictures made byte by byte for the tests and the benchmark of the page views' picture path: PNG
// chunks with their checksums, a PNG behind compressed text chunks (each a few kilobytes that
// inflate to 7.9 MB), a PNG of a pattern at any depth that may end early, a PNG inside an ICO, GIF
// extension blocks. The checksum is computed here, bit by bit, independently of the code under
// test.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QtEndian>

namespace pexadu::crafted {

inline quint32 Crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray BigEndian32(quint32 value)
{
    QByteArray out(4, '\0');
    qToBigEndian(value, out.data());
    return out;
}

// A chunk: length, type, data and the checksum over type and data.
inline QByteArray PngChunk(const QByteArray& type, const QByteArray& data)
{
    return BigEndian32(quint32(data.size())) + type + data + BigEndian32(Crc32(type + data));
}

// A picture with some detail: bands of colour and a disc.
inline QImage Banner(int width, int height, QImage::Format format = QImage::Format_ARGB32)
{
    QImage picture(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgba((x * 7) ^ y, (y * 5) ^ (x >> 1), (x + y) * 3, 255));
    QPainter painter(&picture);
    painter.setBrush(QColor(40, 90, 200, 160));
    painter.drawEllipse(picture.rect().adjusted(width / 4, height / 4, -width / 4, -height / 4));
    return picture;
}

inline QByteArray Encoded(const QImage& picture, const char* format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return buffer.data();
}

// The chunks of a PNG after its signature and IHDR, and before them.
inline QByteArray PngHead(const QByteArray& png) { return png.left(8 + 25); }
inline QByteArray PngRest(const QByteArray& png) { return png.mid(8 + 25); }

// A zlib stream of data (qCompress puts the length in front of it).
inline QByteArray Deflated(const QByteArray& data) { return qCompress(data, 9).mid(4); }

// One zTXt chunk whose text is `letters` times the letter a.
inline QByteArray TextChunk(int letters)
{
    return PngChunk("zTXt", QByteArray("Comment\0\0", 9) + Deflated(QByteArray(letters, 'a')));
}

// A PNG of side x side whose header is followed by `chunks` such texts of 7.9 MB each; the
// decoder meets them all before the first row of pixels.
inline QByteArray TextPng(int side, int chunks)
{
    const QByteArray plain = Encoded(Banner(side, side), "PNG");
    QByteArray png = PngHead(plain);
    const QByteArray text = TextChunk(7900 * 1000);
    for (int k = 0; k < chunks; ++k) png += text;
    return png + PngRest(plain);
}

// A PNG of width x height, `depth` bits a channel of colour type `colour` (0 grey, 2 RGB, 4 grey
// and alpha, 6 RGBA), behind the chunks given, whose one stream holds the first `rows` rows of a
// pattern: with fewer than height, the picture ends early and its decoder refuses it at the end.
inline QByteArray PatternPng(int width, int height, int depth, int colour, int rows, const QByteArray& chunks = {})
{
    const int channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    const qsizetype rowBytes = qsizetype(width) * channels * depth / 8;
    QByteArray raw(rows * (rowBytes + 1), '\0');
    for (int y = 0; y < rows; ++y) {
        char* row = raw.data() + y * (rowBytes + 1);
        for (qsizetype x = 0; x < rowBytes; ++x) row[1 + x] = char((x * 7 + y * 3) & 0xFF);
    }
    const QByteArray header = BigEndian32(quint32(width)) + BigEndian32(quint32(height)) + char(depth) +
                              char(colour) + QByteArray(3, '\0');
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) + chunks + PngChunk("IDAT", Deflated(raw)) +
           PngChunk("IEND", {});
}

// The PNG as the one picture of an icon file.
inline QByteArray InIco(const QByteArray& png, int side)
{
    QByteArray ico("\0\0\1\0\1\0", 6);
    ico += char(side & 0xFF);
    ico += char(side & 0xFF);
    ico += QByteArray("\0\0\1\0\x20\0", 6);
    QByteArray size(4, '\0'), offset(4, '\0');
    qToLittleEndian(quint32(png.size()), size.data());
    qToLittleEndian(quint32(6 + 16), offset.data());
    return ico + size + offset + png;
}

// data cut into sub-blocks of 255 bytes and a terminator.
inline QByteArray SubBlocks(const QByteArray& data)
{
    QByteArray out;
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray piece = data.mid(at, 255);
        out += char(piece.size());
        out += piece;
    }
    return out + '\0';
}

// An extension block: introducer, label, sub-blocks.
inline QByteArray GifExtension(char label, const QByteArray& data)
{
    return QByteArray("\x21") + label + SubBlocks(data);
}

// A GIF's signature, logical screen and global colour table: the bytes before its first block.
inline QByteArray GifHead(const QByteArray& gif)
{
    const int table = (quint8(gif[10]) & 0x80) ? 3 << ((quint8(gif[10]) & 7) + 1) : 0;
    return gif.left(13 + table);
}

}  // namespace pexadu::crafted
