// Pictures made byte by byte for the tests and the benchmark of the page views' picture path: PNG
// chunks with their checksums, a PNG behind compressed text chunks (each a few kilobytes that
// inflate to 7.9 MB), a PNG of a pattern at any depth that may end early, a PNG whose zlib stream
// runs on with zeros after its rows, a PNG inside an ICO, GIF extension blocks, GIF images of
// given LZW codes, a GIF whose codes repeat the longest string the table holds and one whose
// control extension Qt's decoder reads one byte apart. The checksum and the codes' widths are
// worked out here, independently of the code under test. Also a banner as an advertiser draws
// one, for the benchmarks' plain pictures.
#pragma once

#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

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

// The rows of a picture of width x height, 8-bit RGBA, as a PNG's zlib stream holds them: each
// a filter byte 0 and its pixels; when interlaced, the rows of each Adam7 pass that has pixels.
inline QByteArray PngRows(int width, int height, bool interlaced = false)
{
    struct Pass {
        int x, y, across, down;
    };
    const std::initializer_list<Pass> adam7{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const std::initializer_list<Pass> whole{{0, 0, 1, 1}};
    QByteArray rows;
    for (const Pass& pass : interlaced ? adam7 : whole) {
        if (pass.x >= width) continue;
        for (int y = pass.y; y < height; y += pass.down) {
            rows += '\0';
            for (int x = pass.x; x < width; x += pass.across) {
                const char pixel[4] = {char(x * 37 + y), char(y * 11), char((x ^ y) * 5), char(255 - x)};
                rows.append(pixel, 4);
            }
        }
    }
    return rows;
}

// A PNG of width x height, 8-bit RGBA, around the zlib stream given, cut into `idats` IDATs of as
// near the same size as may be.
inline QByteArray PngOfStream(int width, int height, const QByteArray& stream, int idats = 1, bool interlaced = false)
{
    QByteArray png = QByteArray::fromHex("89504E470D0A1A0A") +
                     PngChunk("IHDR", BigEndian32(quint32(width)) + BigEndian32(quint32(height)) +
                                          QByteArray::fromHex(interlaced ? "0806000001" : "0806000000"));
    const qsizetype count = std::max(1, idats);
    for (qsizetype k = 0; k < count; ++k) {
        const qsizetype from = stream.size() * k / count;
        png += PngChunk("IDAT", stream.mid(from, stream.size() * (k + 1) / count - from));
    }
    return png + PngChunk("IEND", {});
}

// A zlib stream of the pieces, each ended by a flush of that kind (Z_BLOCK: a block boundary at
// whatever bit it falls; Z_SYNC_FLUSH: an empty stored block after it), the last by Z_FINISH.
inline QByteArray DeflatedInPieces(const QList<std::pair<QByteArray, int>>& pieces, int level)
{
    z_stream z{};
    if (deflateInit(&z, level) != Z_OK) return {};
    QByteArray stream;
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pieces[k].first.constData()));
        z.avail_in = uInt(pieces[k].first.size());
        const int flush = k + 1 == pieces.size() ? Z_FINISH : pieces[k].second;
        char out[1 << 16];
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            deflate(&z, flush);
            stream.append(out, qsizetype(sizeof out - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return stream;
}

// Such a PNG whose one zlib stream holds the rows and then `surplus` zero bytes, deflated at level
// 9 (a thousand to one), in `idats` IDATs. libpng inflates every byte of the stream, past the rows
// too, before it warns that there was too much image data.
inline QByteArray PngWithSurplusZeros(int width, int height, qint64 surplus, int idats, bool interlaced = false)
{
    const QByteArray rows = PngRows(width, height, interlaced);
    // One megabyte of zeros, shared by every piece but the last.
    const QByteArray zeros(1 << 20, '\0');
    QList<std::pair<QByteArray, int>> pieces{{rows, Z_NO_FLUSH}};
    for (qint64 left = surplus; left > 0; left -= zeros.size())
        pieces.append({left >= zeros.size() ? zeros : zeros.left(qsizetype(left)), Z_NO_FLUSH});
    const QByteArray stream = DeflatedInPieces(pieces, 9);
    return PngOfStream(width, height, stream, idats, interlaced);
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

// --- PNG streams of the shapes the walk's bound and window are for: empty deflate blocks (of fixed
// codes, or of dynamic headers that build full tables) ahead of or after the rows, and a zlib
// header that names a smaller window than the stream reaches back. Their deflate bits are put here
// by hand.

// Bits of a deflate stream, packed from each byte's least significant bit as deflate packs them.
class DeflateBits {
public:
    void Put(quint32 value, int count)
    {
        for (int k = 0; k < count; ++k, ++bits_) {
            if (bits_ % 8 == 0) bytes_.append('\0');
            if ((value >> k) & 1) bytes_[bytes_.size() - 1] = char(bytes_.back() | (1 << (bits_ % 8)));
        }
    }
    // A Huffman code goes from its most significant bit.
    void PutCode(quint32 code, int length)
    {
        for (int k = length - 1; k >= 0; --k) Put((code >> k) & 1, 1);
    }
    // On to the next byte's start, as a stored block's lengths are.
    void Align() { bits_ = (bits_ + 7) / 8 * 8; }
    void PutBytes(const QByteArray& bytes)
    {
        Align();
        bytes_ += bytes;
        bits_ += 8 * bytes.size();
    }
    const QByteArray& bytes() const { return bytes_; }
    qint64 bits() const { return bits_; }

private:
    QByteArray bytes_;
    qint64 bits_ = 0;
};

// The codes deflate gives symbols of these code lengths: shorter codes first, then by symbol.
inline std::vector<quint32> CanonicalCodes(const std::vector<int>& lengths)
{
    int count[16] = {};
    for (const int length : lengths) ++count[length];
    count[0] = 0;
    quint32 next[16] = {};
    for (quint32 length = 1, code = 0; length < 16; ++length) next[length] = code = (code + count[length - 1]) << 1;
    std::vector<quint32> codes(lengths.size());
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol)
        if (lengths[symbol] != 0) codes[symbol] = next[lengths[symbol]]++;
    return codes;
}

// A stored block of the bytes (65,535 at most): BFINAL, BTYPE 00, to the byte, LEN, NLEN, bytes.
inline void StoredBlock(DeflateBits& bits, const QByteArray& bytes, bool last)
{
    bits.Put(last ? 1 : 0, 1);
    bits.Put(0, 2);
    const quint16 length = quint16(bytes.size());
    bits.Align();
    bits.Put(length, 16);
    bits.Put(quint16(~length), 16);
    bits.PutBytes(bytes);
}

enum class EmptyBlock { Fixed, Dynamic, LongDynamic };

// A block that makes nothing. Fixed: BTYPE 01 and the end-of-block code, 10 bits. Dynamic: a
// header that makes the inflater build full tables, all 286 literal and length codes (226 of 8
// bits, 60 of 9) and all 30 distance codes (2 of 4 bits, 28 of 5), their lengths sent with the
// repeat code 16, then the end-of-block code: 308 bits. LongDynamic: the same tables from as long
// a header as the format allows them, each length sent alone in a code of 7 bits: 2,295 bits.
inline void PutEmptyBlock(DeflateBits& bits, EmptyBlock kind, bool last = false)
{
    bits.Put(last ? 1 : 0, 1);
    if (kind == EmptyBlock::Fixed) {
        bits.Put(1, 2);
        bits.Put(0, 7);
        return;
    }
    bits.Put(2, 2);
    std::vector<int> lengths(286 + 30);
    for (int k = 0; k < 286; ++k) lengths[std::size_t(k)] = k < 226 ? 8 : 9;
    for (int k = 0; k < 30; ++k) lengths[std::size_t(286 + k)] = k < 2 ? 4 : 5;
    // The code lengths' own code. Dynamic: 8, 9 and 16 of 2 bits, 4 and 5 of 3. LongDynamic: 4,
    // 5, 8 and 9 of 7 bits, lengths never sent (0 to 3 and 6) of 1 to 5 bits to make it whole.
    std::vector<int> own(19);
    const bool repeats = kind == EmptyBlock::Dynamic;
    if (repeats) {
        own[8] = own[9] = own[16] = 2;
        own[4] = own[5] = 3;
    } else {
        own[0] = 1, own[1] = 2, own[2] = 3, own[3] = 4, own[6] = 5;
        own[4] = own[5] = own[8] = own[9] = 7;
    }
    const std::vector<quint32> ownCodes = CanonicalCodes(own);
    bits.Put(286 - 257, 5);
    bits.Put(30 - 1, 5);
    bits.Put(19 - 4, 4);
    for (const int symbol : {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15}) bits.Put(quint32(own[std::size_t(symbol)]), 3);
    for (std::size_t k = 0; k < lengths.size();) {
        const int length = lengths[k];
        bits.PutCode(ownCodes[std::size_t(length)], own[std::size_t(length)]);
        std::size_t run = 1;
        while (repeats && k + run < lengths.size() && lengths[k + run] == length) ++run;
        std::size_t done = 1;
        // The previous length again 3 to 6 times.
        while (run - done >= 3) {
            const std::size_t again = std::min<std::size_t>(6, run - done);
            bits.PutCode(ownCodes[16], own[16]);
            bits.Put(quint32(again - 3), 2);
            done += again;
        }
        for (; done < run; ++done) bits.PutCode(ownCodes[std::size_t(length)], own[std::size_t(length)]);
        k += run;
    }
    const std::vector<int> literals(lengths.begin(), lengths.begin() + 286);
    bits.PutCode(CanonicalCodes(literals)[256], literals[256]);
}

// A PNG of width x height (8-bit RGBA, PngRows) whose zlib stream holds `count` empty blocks of the
// kind ahead of its rows (in a final stored block), or after them (the rows in a stored block, the
// empty blocks closed by a final empty fixed one).
inline QByteArray PngOfEmptyBlocks(int width, int height, EmptyBlock kind, int count, bool rowsFirst = false)
{
    const QByteArray rows = PngRows(width, height);
    DeflateBits bits;
    bits.PutBytes(QByteArray::fromHex("7801"));
    if (rowsFirst) StoredBlock(bits, rows, false);
    for (int k = 0; k < count; ++k) PutEmptyBlock(bits, kind);
    if (rowsFirst)
        PutEmptyBlock(bits, EmptyBlock::Fixed, true);
    else
        StoredBlock(bits, rows, true);
    bits.Align();
    bits.PutBytes(BigEndian32(quint32(adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(rows.constData()),
                                                uInt(rows.size())))));
    return PngOfStream(width, height, bits.bytes());
}

// How many empty blocks of the kind fill `bytes`.
inline int EmptyBlocksIn(EmptyBlock kind, qint64 bytes)
{
    DeflateBits one;
    PutEmptyBlock(one, kind);
    return int(bytes * 8 / one.bits());
}

// A PNG of 48 x 48 (8-bit RGBA) whose zlib header names a window of 256 bytes while its second
// block reaches 588 bytes back, and whose stream holds `surplus` zero bytes after the rows. The
// rows' pixels are bytes of a pseudo-random run of 588 that comes again and again, so that a
// deflater finds each string 588 bytes back and nowhere nearer; the first 600 bytes of the rows
// make the first block.
inline QByteArray WindowPng(qint64 surplus)
{
    constexpr int kSide = 48, kPeriod = 588;
    QByteArray run(kPeriod, '\0');
    quint32 state = 12345;
    for (char& byte : run) byte = char((state = state * 1103515245u + 12345u) >> 24);
    QByteArray rows;
    for (int y = 0; y < kSide; ++y) {
        rows += '\0';
        for (int x = 0; x < kSide * 4; ++x) rows += run[(y * (kSide * 4 + 1) + 1 + x) % kPeriod];
    }
    const QByteArray zeros(1 << 20, '\0');
    QList<std::pair<QByteArray, int>> pieces{{rows.left(600), Z_BLOCK}, {rows.mid(600), Z_NO_FLUSH}};
    for (qint64 left = surplus; left > 0; left -= zeros.size())
        pieces.append({left >= zeros.size() ? zeros : zeros.left(qsizetype(left)), Z_NO_FLUSH});
    QByteArray stream = DeflatedInPieces(pieces, 9);
    // CMF 08: deflate, a window of 2^(0 + 8) bytes; FLG 1D: no dictionary, 0x081D a multiple of 31.
    stream[0] = '\x08';
    stream[1] = '\x1D';
    return PngOfStream(kSide, kSide, stream);
}

// A banner as an advertiser draws one: a gradient, discs and words.
inline QImage AdvertBanner(int width, int height, QImage::Format format = QImage::Format_ARGB32)
{
    QImage picture(width, height, format);
    QPainter painter(&picture);
    QLinearGradient ground(0, 0, width, height);
    ground.setColorAt(0, QColor(250, 210, 40));
    ground.setColorAt(1, QColor(230, 90, 20));
    painter.fillRect(picture.rect(), ground);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int k = 0; k < 12; ++k) {
        painter.setBrush(QColor(40 + k * 17, 90, 200, 120));
        painter.drawEllipse(QPoint(width * k / 12, height / 2 + (k % 3 - 1) * height / 5), width / 10, height / 6);
    }
    QFont font = painter.font();
    font.setPixelSize(std::max(8, height / 8));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter | Qt::TextWordWrap, QString("Pexadu AD ").repeated(30));
    return picture;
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

// GIF image data: LZW codes of a minimum code size, each written at the width a decoder reads it
// at, least significant bit first. Every code but a clear code, an end code, or the first after
// the start or a clear code adds an entry to the table (up to 4,096), and the width grows by one
// when the entries reach the next power of two, up to 12 bits.
class LzwCodes {
public:
    explicit LzwCodes(int codeSize) : clear_(1 << codeSize), first_(codeSize + 1) { restart(); }

    LzwCodes& operator<<(int code)
    {
        for (int bit = 0; bit < width_; ++bit, ++bits_) {
            if (bits_ % 8 == 0) bytes_.append('\0');
            if ((code >> bit) & 1) bytes_[bytes_.size() - 1] = char(bytes_.back() | (1 << (bits_ % 8)));
        }
        if (code == clear_) {
            restart();
        } else if (code != clear_ + 1) {
            if (!fresh_ && next_ < 4096 && ++next_ == (1 << width_) && width_ < 12) ++width_;
            fresh_ = false;
        }
        return *this;
    }
    LzwCodes& operator<<(const std::vector<int>& codes)
    {
        for (const int code : codes) *this << code;
        return *this;
    }

    // The codes so far, the last byte's spare bits zero.
    const QByteArray& bytes() const { return bytes_; }
    // The entry the next code adds.
    int next() const { return next_; }

private:
    void restart()
    {
        next_ = clear_ + 2;
        width_ = first_;
        fresh_ = true;
    }

    int clear_, first_, next_ = 0, width_ = 0;
    bool fresh_ = true;
    qint64 bits_ = 0;
    QByteArray bytes_;
};

inline QByteArray Little16(int value) { return QByteArray(1, char(value & 0xFF)) + char((value >> 8) & 0xFF); }

// A GIF89a of the screen with a global table of four colours (entry 0 a dark red) and one image of
// the rectangle whose data is `data` (LZW code size 2) in sub-blocks of 255 bytes.
inline QByteArray GifOfData(int screenWidth, int screenHeight, int left, int top, int width, int height,
                            const QByteArray& data, bool interlaced = false)
{
    QByteArray gif = QByteArray("GIF89a") + Little16(screenWidth) + Little16(screenHeight) + QByteArray("\x81\0\0", 3);
    gif += QByteArray::fromHex("B4141EFFFFFF00000000A000");
    gif += QByteArray("\x2C") + Little16(left) + Little16(top) + Little16(width) + Little16(height);
    gif += char(interlaced ? 0x40 : 0);
    gif += '\2';
    return gif + SubBlocks(data) + ';';
}

// The same, of the codes.
inline QByteArray GifOfCodes(int screenWidth, int screenHeight, int left, int top, int width, int height,
                             const std::vector<int>& codes, bool interlaced = false)
{
    return GifOfData(screenWidth, screenHeight, left, top, width, height, (LzwCodes(2) << codes).bytes(),
                     interlaced);
}

// A GIF of width x height and `size` bytes whose codes build the table to its longest string,
// each code the one about to be made, and then send that code (4,095: 4,091 pixels) again and
// again: a decoder that follows them all makes some 2,700 pixels a byte, whatever the image's
// size. Code size 2, no end code: the data is cut where the file reaches its size (a byte short
// of it where sub-blocks cannot make it exact).
inline QByteArray GifOfLongestLzwStrings(int width, int height, qsizetype size)
{
    const qsizetype overhead = GifOfData(width, height, 0, 0, width, height, {}).size();
    // The data's bytes and a length byte for each 255 of them.
    qsizetype room = std::max<qsizetype>(0, size - overhead);
    room -= (room + 255) / 256;
    LzwCodes codes(2);
    codes << 4 << 0;
    while (codes.bytes().size() < room) codes << (codes.next() < 4096 ? codes.next() : 4095);
    return GifOfData(width, height, 0, 0, width, height, codes.bytes().left(room));
}

// A GIF of 1 x 1 and `size` bytes (a byte short where sub-blocks cannot make it exact) whose
// graphic control extensions Qt's decoder reads one byte apart from the format: the first has an
// empty block (21 F9 00), whose 00 Qt takes as the block's size, so that it reads the next byte,
// the second extension's introducer (0x21), as a sub-block's length. The 33 bytes it skips end
// inside the second extension's first sub-block, where it then reads a terminator, an image of
// 1 x 1 and that image's data, whose sub-blocks are the extension's own from there: LZW codes that
// build the table to its longest string and repeat it, as GifOfLongestLzwStrings. To the format,
// the file is an image of 1 x 1 with one code, behind two control extensions.
inline QByteArray GifOfMisreadControl(qsizetype size)
{
    const QByteArray plain = GifOfCodes(1, 1, 0, 0, 1, 1, {4, 0, 5});
    const QByteArray head = GifHead(plain);
    const QByteArray image = plain.mid(head.size());
    // What Qt skips (31 bytes), then to Qt: the terminator, a descriptor of 1 x 1, the code size 2,
    // and the length of a sub-block that ends where this one does (211).
    QByteArray hidden(32, '\0');
    hidden += QByteArray("\x2C") + Little16(0) + Little16(0) + Little16(1) + Little16(1) + '\0' + '\2';
    hidden += char(255 - hidden.size() - 1);
    const qsizetype overhead = head.size() + 3 + 2 + 1 + image.size();
    qsizetype room = std::max<qsizetype>(0, size - overhead);
    room -= (room + 255) / 256;
    LzwCodes codes(2);
    codes << 4 << 0;
    while (hidden.size() + codes.bytes().size() < room) codes << (codes.next() < 4096 ? codes.next() : 4095);
    const QByteArray content = hidden + codes.bytes().left(std::max<qsizetype>(0, room - hidden.size()));
    return head + QByteArray::fromHex("21F900") + QByteArray::fromHex("21F9") + SubBlocks(content) + image;
}

}  // namespace pexadu::crafted
