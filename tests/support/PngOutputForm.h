// A reader of the PNG that the page views' gate writes, for the tests and the picture fuzz target,
// written from the format's rules and none of the gate's code: it says whether a file is in the one
// form the gate writes, and how many bytes of rows it holds, counted here.
//
// The form: the signature; IHDR (13 bytes of a bit depth its colour type allows, methods 0 and an
// interlace of 0 or 1); PLTE in a palette picture only, and there always (1 to 2^depth entries of
// 3 bytes); tRNS only where its colour type takes one, of that type's length (a palette
// picture's: no more than its entries), and never in a 16-bit RGB picture; one or more IDATs in a
// row; IEND, empty, and nothing after it. Every CRC right. The IDATs' data one zlib stream (a
// header of deflate with a window of 32 KiB or less, no dictionary) of stored blocks alone, each
// IDAT at most 65,546 bytes, the last block final, its Adler-32, and no byte after it; inflated
// here with zlib it ends, and makes exactly the rows' bytes: for each pass with pixels its rows of
// a filter byte (0 to 4) and its pixels, counted one by one.
#pragma once

#include <zlib.h>

#include <QByteArray>
#include <QtGlobal>

#include <cstring>
#include <string>

namespace pexadu::pngform {

struct Form {
    std::string fault;   // empty when the file is in the form; else the first fault found
    qint64 rowBytes = 0; // the rows' bytes the stream inflates to
};

namespace detail {

inline quint32 Be32(const unsigned char* at)
{
    return (quint32(at[0]) << 24) | (quint32(at[1]) << 16) | (quint32(at[2]) << 8) | quint32(at[3]);
}

// The bits a pixel of the colour type at the depth takes, or 0 where the pair is not allowed.
inline int PixelBits(int colour, int depth)
{
    const bool low = depth == 1 || depth == 2 || depth == 4, high = depth == 8 || depth == 16;
    switch (colour) {
    case 0: return low || high ? depth : 0;
    case 2: return high ? 3 * depth : 0;
    case 3: return low || depth == 8 ? depth : 0;
    case 4: return high ? 2 * depth : 0;
    case 6: return high ? 4 * depth : 0;
    default: return 0;
    }
}

// For each Adam7 pass (or the whole picture), its columns and rows, counted pixel by pixel.
struct Pass {
    qint64 columns = 0, rows = 0;
};

inline int PassesOf(qint64 width, qint64 height, bool interlaced, Pass* passes)
{
    static constexpr int kX[7] = {0, 4, 0, 2, 0, 1, 0}, kY[7] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr int kDx[7] = {8, 8, 4, 4, 2, 2, 1}, kDy[7] = {8, 8, 8, 4, 4, 2, 2};
    int count = 0;
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        Pass p;
        for (qint64 x = interlaced ? kX[pass] : 0; x < width; x += interlaced ? kDx[pass] : 1) ++p.columns;
        for (qint64 y = interlaced ? kY[pass] : 0; y < height; y += interlaced ? kDy[pass] : 1) ++p.rows;
        if (p.columns > 0 && p.rows > 0) passes[count++] = p;
    }
    return count;
}

}  // namespace detail

inline Form ReadForm(const QByteArray& png)
{
    using detail::Be32;
    Form form;
    const auto fail = [&form](std::string why) {
        form.fault = std::move(why);
        return form;
    };
    const auto* d = reinterpret_cast<const unsigned char*>(png.constData());
    const qsizetype n = png.size();
    if (n < 8 || std::memcmp(d, "\x89PNG\r\n\x1A\n", 8) != 0) return fail("no signature");
    // The chunks, in order: IHDR, PLTE?, tRNS?, IDAT+, IEND.
    enum Step { kHeader, kPalette, kTransparency, kData, kEnd };
    int step = -1;
    const unsigned char* header = nullptr;
    qint64 entries = 0;
    QByteArray stream;
    qsizetype at = 8;
    while (at < n) {
        if (n - at < 12) return fail("a chunk cut short");
        const qint64 length = Be32(d + at);
        if (length > n - at - 12) return fail("a chunk longer than the file");
        const std::string type(reinterpret_cast<const char*>(d + at + 4), 4);
        const unsigned char* body = d + at + 8;
        if (Be32(body + length) != quint32(crc32(0, d + at + 4, uInt(4 + length)))) return fail(type + " CRC wrong");
        at += 12 + length;
        const int kind = type == "IHDR" ? kHeader : type == "PLTE" ? kPalette : type == "tRNS" ? kTransparency
                         : type == "IDAT" ? kData : type == "IEND" ? kEnd : -1;
        if (kind < 0) return fail(type + " is not a chunk of the form");
        if (kind < step || (kind == step && kind != kData) || (step < kHeader && kind != kHeader))
            return fail(type + " out of order");
        step = kind;
        if (kind == kHeader) {
            if (length != 13) return fail("IHDR not of 13 bytes");
            header = body;
            if (Be32(body) == 0 || Be32(body + 4) == 0) return fail("IHDR of no pixels");
            if (detail::PixelBits(body[9], body[8]) == 0) return fail("IHDR's depth and colour type");
            if (body[10] != 0 || body[11] != 0 || body[12] > 1) return fail("IHDR's methods");
        } else if (kind == kPalette) {
            if (header[9] != 3) return fail("PLTE in a picture of colour type " + std::to_string(header[9]));
            entries = length / 3;
            if (length % 3 != 0 || entries < 1 || entries > (qint64(1) << header[8])) return fail("PLTE's length");
        } else if (kind == kTransparency) {
            const int colour = header[9];
            if (colour == 2 && header[8] == 16) return fail("tRNS in a 16-bit RGB picture");
            const bool fits = colour == 0 ? length == 2 : colour == 2 ? length == 6
                            : colour == 3 ? length >= 1 && length <= entries : false;
            if (!fits) return fail("tRNS's length");
        } else if (kind == kData) {
            if (length > 65546) return fail("an IDAT over 65,546 bytes");
            stream.append(reinterpret_cast<const char*>(body), qsizetype(length));
        } else if (length != 0) {
            return fail("IEND not empty");
        }
        if (kind == kEnd && at != n) return fail("bytes after IEND");
    }
    if (step != kEnd) return fail("no IEND");
    if (header[9] == 3 && entries == 0) return fail("a palette picture without PLTE");
    if (stream.isEmpty()) return fail("no IDAT");
    // The stream: the zlib header, then stored blocks to the final one, then the Adler-32.
    const auto* s = reinterpret_cast<const unsigned char*>(stream.constData());
    const qsizetype size = stream.size();
    if (size < 2 || (s[0] & 0x0F) != 8 || (s[0] >> 4) > 7 || ((s[0] << 8) | s[1]) % 31 != 0 || (s[1] & 0x20))
        return fail("zlib header");
    qsizetype p = 2;
    qint64 stored = 0;
    for (bool last = false; !last;) {
        if (size - p < 5) return fail("stream cut inside a block header");
        if ((s[p] & 0x06) != 0) return fail("a block that is not stored");
        if ((s[p] & 0xF8) != 0) return fail("a stored block's padding bits not zero");
        last = s[p] & 1;
        const int length = s[p + 1] | (s[p + 2] << 8);
        if ((length ^ (s[p + 3] | (s[p + 4] << 8))) != 0xFFFF) return fail("a stored block's NLEN");
        p += 5 + length;
        stored += length;
        if (p > size) return fail("stream cut inside a stored block");
    }
    if (size - p != 4) return fail("not exactly the Adler-32 after the final block");
    // Inflated here, in one go: it must end, at the stream's last byte.
    QByteArray rows(qsizetype(stored), '\0');
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return fail("zlib");
    z.next_in = const_cast<Bytef*>(s);
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef*>(rows.data());
    z.avail_out = uInt(rows.size());
    const int status = inflate(&z, Z_FINISH);
    const bool whole = status == Z_STREAM_END && z.avail_in == 0 && z.avail_out == 0;
    inflateEnd(&z);
    if (!whole) return fail("stream does not inflate to its end");
    // The rows' need, pass by pass, and each row's filter type.
    detail::Pass passes[7];
    const int count = detail::PassesOf(Be32(header), Be32(header + 4), header[12] == 1, passes);
    const int bits = detail::PixelBits(header[9], header[8]);
    qint64 need = 0;
    for (int pass = 0; pass < count; ++pass) {
        const qint64 rowBytes = 1 + (passes[pass].columns * bits + 7) / 8;
        for (qint64 row = 0; row < passes[pass].rows; ++row, need += rowBytes)
            if (need < rows.size() && quint8(rows[qsizetype(need)]) > 4) return fail("a row's filter type past 4");
    }
    if (need != rows.size()) return fail("rows of " + std::to_string(rows.size()) + " bytes, not " + std::to_string(need));
    form.rowBytes = need;
    return form;
}

}  // namespace pexadu::pngform
