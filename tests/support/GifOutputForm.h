// A reader of the GIFs the page views' gate writes, for the tests and the picture fuzz target, of
// its own: it shares nothing with the walk. It is written from the format's rules and from how
// Qt's GIF reader reads a file where the two could part (a graphic control block's first byte is
// its size to Qt, whatever the block holds), and tells whether the bytes are in the one form that
// every reader reads alike, and nothing else:
//
//   GIF87a or GIF89a (GIF89a where a control block follows); the logical screen; the global
//   colour table its flags announce;
//   at most one graphic control extension: 21 F9, a block whose first byte is 4, four bytes,
//   the terminator;
//   one image: its descriptor, the colour table its flags announce, an LZW code size of 2 to 8,
//   its data in sub-blocks of 255 bytes but the last (1 to 255), the terminator;
//   the trailer, and nothing after it.
//
// The image's codes are read with a table of string lengths of this file's own: a code is a
// root, the clear code, the end code, or a string the table holds (the one about to be made
// counts); no string code comes first or right after a clear code; no code that makes pixels
// comes once the image's pixels are all made; at most eight clear codes come in a row; the end
// code is the last code, nothing follows its byte and that byte's other bits are zero.
//
// Empty bytes are in the form too: nothing reaches a decoder.
#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <string>

namespace pexadu::gifform {

struct Form {
    // Empty when the bytes are in the one form; else what is not, and where.
    std::string fault;
    int width = 0, height = 0;  // the image's
    bool control = false;       // a control block is there
    std::int64_t codePixels = 0;
    std::int64_t codes = 0;
};

inline Form Read(QByteArrayView gif)
{
    Form form;
    const auto* d = reinterpret_cast<const unsigned char*>(gif.data());
    const std::int64_t n = gif.size();
    if (n == 0) return form;
    const auto fail = [&](const char* what, std::int64_t at) {
        form.fault = std::string(what) + " at byte " + std::to_string(at);
        return form;
    };
    const auto table = [](unsigned char flags) -> std::int64_t { return (flags & 0x80) ? 3 << ((flags & 7) + 1) : 0; };
    if (n < 13) return fail("a header shorter than 13 bytes", 0);
    const std::string version(reinterpret_cast<const char*>(d), 6);
    if (version != "GIF87a" && version != "GIF89a") return fail("no GIF87a or GIF89a", 0);
    std::int64_t at = 13 + table(d[10]);
    if (at >= n) return fail("the global colour table cut", 13);
    if (d[at] == 0x21) {
        // As Qt reads it: the label, the block's first byte as its size, that many bytes, then
        // sub-blocks to a terminator. The form has the size 4 and the terminator right after.
        if (at + 8 > n || d[at + 1] != 0xF9) return fail("an extension other than a graphic control", at);
        if (d[at + 2] != 4) return fail("a graphic control block whose size is not 4", at + 2);
        if (d[at + 7] != 0) return fail("a graphic control block not ended after its 4 bytes", at + 7);
        if (version != "GIF89a") return fail("a graphic control block in a GIF87a", at);
        form.control = true;
        at += 8;
    }
    if (at + 10 > n || d[at] != 0x2C) return fail("no image descriptor", at);
    form.width = d[at + 5] | d[at + 6] << 8;
    form.height = d[at + 7] | d[at + 8] << 8;
    const std::int64_t pixels = std::int64_t(form.width) * form.height;
    at += 10 + table(d[at + 9]);
    if (at >= n) return fail("the local colour table cut", at);
    const int codeSize = d[at++];
    if (codeSize < 2 || codeSize > 8) return fail("an LZW code size outside 2 to 8", at - 1);

    const int clear = 1 << codeSize;
    std::uint16_t length[4096];
    for (int k = 0; k < clear; ++k) length[k] = 1;
    int width = codeSize + 1, next = clear + 2, clears = 0;
    int previous = 0;  // the string length of the code before; 0 at the start and after a clear code
    std::uint32_t bits = 0;
    int held = 0;
    bool endCode = false;
    while (!endCode) {
        if (at >= n) return fail("the image data cut", at);
        const int block = d[at];
        if (block == 0) return fail("the image data ended without an end code", at);
        if (at + 1 + block > n) return fail("a sub-block past the end", at);
        const std::int64_t end = at + 1 + block;
        for (++at; at < end; ++at) {
            if (endCode) return fail("data after the end code", at);
            bits |= std::uint32_t(d[at]) << held;
            held += 8;
            while (held >= width && !endCode) {
                const int code = int(bits & ((1u << width) - 1));
                bits >>= width;
                held -= width;
                ++form.codes;
                if (code == clear) {
                    if (++clears > 8) return fail("more than eight clear codes in a row", at);
                    width = codeSize + 1;
                    next = clear + 2;
                    previous = 0;
                } else if (code == clear + 1) {
                    if (bits != 0) return fail("bits set after the end code", at);
                    endCode = true;
                } else {
                    if (form.codePixels >= pixels) return fail("a code after the image's last pixel", at);
                    int own = 1;
                    if (code > clear + 1) {
                        if (previous == 0) return fail("a string code with no string before it", at);
                        if (code > next) return fail("a code past the table's next entry", at);
                        own = code == next ? previous + 1 : length[code];
                    }
                    if (previous != 0 && next < 4096) {
                        length[next] = std::uint16_t(previous + 1);
                        if (++next == 1 << width && width < 12) ++width;
                    }
                    previous = own;
                    clears = 0;
                    form.codePixels += own;
                }
            }
        }
        // Every sub-block but the last is full.
        if (!endCode && block != 255) return fail("a sub-block shorter than 255 before the last", end - 1 - block);
    }
    if (at >= n || d[at] != 0) return fail("no terminator after the end code's sub-block", at);
    if (at + 1 >= n || d[at + 1] != 0x3B) return fail("no trailer after the image", at + 1);
    if (at + 2 != n) return fail("bytes after the trailer", at + 2);
    return form;
}

}  // namespace pexadu::gifform
