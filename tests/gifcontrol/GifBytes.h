// Builds GIF files byte by byte for the tests that need one exact structure. The image data is
// "uncompressed" LZW: a literal code per pixel, with a clear code before the table would force a
// wider code, which every decoder reads.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace gifbytes {

using Bytes = std::vector<std::uint8_t>;

inline void word(Bytes& b, int v)
{
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

inline Bytes literalLzw(const std::vector<std::uint8_t>& pixels, int codeSize)
{
    Bytes out;
    std::uint32_t acc = 0;
    int bits = 0;
    const int width = codeSize + 1;
    auto put = [&](int code) {
        acc |= static_cast<std::uint32_t>(code) << bits;
        bits += width;
        while (bits >= 8) {
            out.push_back(static_cast<std::uint8_t>(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    const int clear = 1 << codeSize;
    // The decoder widens when its next code reaches 2^width; clear before that.
    const int room = (1 << width) - (clear + 2);
    int since = 0;
    put(clear);
    for (std::uint8_t p : pixels) {
        if (since == room) {
            put(clear);
            since = 0;
        }
        put(p);
        ++since;
    }
    put(clear + 1);
    if (bits > 0) out.push_back(static_cast<std::uint8_t>(acc & 0xFF));
    return out;
}

inline void subBlocks(Bytes& b, const Bytes& data)
{
    for (std::size_t i = 0; i < data.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - i);
        b.push_back(static_cast<std::uint8_t>(n));
        b.insert(b.end(), data.begin() + static_cast<std::ptrdiff_t>(i), data.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    b.push_back(0);
}

// A 2^(field+1)-entry table with colour i = (i, 2i, 3i).
inline void table(Bytes& b, int field)
{
    for (int i = 0; i < (1 << (field + 1)); ++i) {
        b.push_back(static_cast<std::uint8_t>(i));
        b.push_back(static_cast<std::uint8_t>(2 * i));
        b.push_back(static_cast<std::uint8_t>(3 * i));
    }
}

inline Bytes header(int width, int height, int globalField = 2, const char* signature = "GIF89a")
{
    Bytes b(signature, signature + 6);
    word(b, width);
    word(b, height);
    b.push_back(static_cast<std::uint8_t>(globalField >= 0 ? 0x80 | 0x70 | globalField : 0x00));
    b.push_back(0);
    b.push_back(0);
    if (globalField >= 0) table(b, globalField);
    return b;
}

inline void gce(Bytes& b, int disposalField, int delayCs, int transparent = -1)
{
    const std::uint8_t packed = static_cast<std::uint8_t>((disposalField & 7) << 2 | (transparent >= 0 ? 1 : 0));
    b.insert(b.end(), {0x21, 0xF9, 0x04, packed});
    word(b, delayCs);
    b.push_back(static_cast<std::uint8_t>(transparent >= 0 ? transparent : 0));
    b.push_back(0);
}

inline void image(Bytes& b, int left, int top, int width, int height, int localField = -1, int codeSize = 3,
                  std::uint8_t fill = 1)
{
    b.push_back(0x2C);
    word(b, left);
    word(b, top);
    word(b, width);
    word(b, height);
    b.push_back(static_cast<std::uint8_t>(localField >= 0 ? 0x80 | localField : 0));
    if (localField >= 0) table(b, localField);
    b.push_back(static_cast<std::uint8_t>(codeSize));
    // A frame too large for a test to fill gets no pixels: the reader must refuse it from its size.
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::vector<std::uint8_t> pixels(count <= (1u << 20) ? count : 0, fill);
    subBlocks(b, literalLzw(pixels, codeSize >= 2 && codeSize <= 8 ? codeSize : 3));
}

inline void netscape(Bytes& b, int loops, const char* name = "NETSCAPE2.0", int firstSize = 3)
{
    b.insert(b.end(), {0x21, 0xFF, 11});
    b.insert(b.end(), name, name + 11);
    b.push_back(static_cast<std::uint8_t>(firstSize));
    b.push_back(1);
    word(b, loops);
    for (int i = 3; i < firstSize; ++i) b.push_back(0);
    b.push_back(0);
}

inline void comment(Bytes& b, const std::string& text)
{
    b.insert(b.end(), {0x21, 0xFE});
    subBlocks(b, Bytes(text.begin(), text.end()));
}

inline void trailer(Bytes& b) { b.push_back(0x3B); }

}  // namespace gifbytes
