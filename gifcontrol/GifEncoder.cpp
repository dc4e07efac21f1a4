#include "GifEncoder.h"

#include <array>
#include <cstring>

namespace pexadu::gif {

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFree = 258;
constexpr int kInitialWidth = 9;  // LZW minimum code size 8
constexpr int kMaxWidth = 12;
constexpr int kCodeLimit = 4096;
constexpr int kHashSize = 5003;
constexpr int kHashShift = 4;  // i = (c * 16) xor ent

// Packs codes lowest bit first into data sub-blocks of at most 254 bytes:
//   [size byte][data bytes ...]  ...  [0 terminator]
class CodeWriter {
public:
    explicit CodeWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void put(int code, int width)
    {
        acc_ |= static_cast<std::uint32_t>(code) << bits_;
        bits_ += width;
        while (bits_ >= 8) {
            block_[blockLen_++] = static_cast<std::uint8_t>(acc_ & 0xFF);
            acc_ >>= 8;
            bits_ -= 8;
            if (blockLen_ == kBlockData) flushBlock();
        }
    }
    // The last bits, then the last (shorter) sub-block; never an empty sub-block.
    void finish()
    {
        if (bits_ > 0) {
            block_[blockLen_++] = static_cast<std::uint8_t>(acc_ & 0xFF);
            acc_ = 0;
            bits_ = 0;
            if (blockLen_ == kBlockData) flushBlock();
        }
        if (blockLen_ > 0) flushBlock();
    }

private:
    static constexpr int kBlockData = 254;
    void flushBlock()
    {
        out_.push_back(static_cast<std::uint8_t>(blockLen_));
        out_.insert(out_.end(), block_.begin(), block_.begin() + blockLen_);
        blockLen_ = 0;
    }
    std::vector<std::uint8_t>& out_;
    std::array<std::uint8_t, kBlockData> block_{};
    int blockLen_ = 0;
    std::uint32_t acc_ = 0;
    int bits_ = 0;
};

void putWord(std::vector<std::uint8_t>& out, int v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

}  // namespace

std::vector<std::uint8_t> encodeFrame(const std::uint8_t* px, int width, int height, const ColourTable& table,
                                      bool transparent, std::uint8_t transparentIndex)
{
    std::vector<std::uint8_t> out;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    out.reserve(count + 800);

    // Header and Logical Screen Descriptor: the frame's own size, a 256-entry global table.
    for (const char c : {'G', 'I', 'F', '8', '9', 'a'}) out.push_back(static_cast<std::uint8_t>(c));
    putWord(out, width);
    putWord(out, height);
    out.push_back(0x87);
    out.push_back(0);  // background colour index
    out.push_back(0);  // pixel aspect ratio
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t c = i < table.count ? table.colours[i] : 0u;
        out.push_back(static_cast<std::uint8_t>(c >> 16));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
        out.push_back(static_cast<std::uint8_t>(c));
    }
    if (transparent) {
        // 0x21 0xF9 size 4, packed: transparency flag only, delay 0, the index, terminator.
        for (const std::uint8_t b : {std::uint8_t{0x21}, std::uint8_t{0xF9}, std::uint8_t{0x04}, std::uint8_t{0x01},
                                     std::uint8_t{0x00}, std::uint8_t{0x00}, transparentIndex, std::uint8_t{0x00}})
            out.push_back(b);
    }
    // Image Descriptor at 0,0 with no local table, not interlaced; then the code size.
    out.push_back(0x2C);
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, width);
    putWord(out, height);
    out.push_back(0);
    out.push_back(8);

    std::vector<std::int32_t> hashKeys(kHashSize, -1);
    std::vector<std::uint16_t> hashCodes(kHashSize, 0);
    CodeWriter writer(out);
    int codeWidth = kInitialWidth;
    int maxCode = (1 << codeWidth) - 1;
    int nextCode = kFirstFree;
    writer.put(kClearCode, codeWidth);

    int ent = count > 0 ? px[0] : 0;
    for (std::size_t p = 1; p < count; ++p) {
        const int c = px[p];
        const std::int32_t fcode = (c << 12) + ent;
        int i = (c << kHashShift) ^ ent;
        bool found = false;
        if (hashKeys[i] == fcode) {
            found = true;
        } else if (hashKeys[i] >= 0) {
            const int displacement = i == 0 ? 1 : kHashSize - i;
            do {
                i -= displacement;
                if (i < 0) i += kHashSize;
                if (hashKeys[i] == fcode) {
                    found = true;
                    break;
                }
            } while (hashKeys[i] >= 0);  // the table never fills: at most 3838 of 5003 slots
        }
        if (found) {
            ent = hashCodes[i];
            continue;
        }
        writer.put(ent, codeWidth);
        ent = c;
        if (nextCode < kCodeLimit) {
            hashCodes[i] = static_cast<std::uint16_t>(nextCode);
            hashKeys[i] = fcode;
        }
        // Widen one step after the code 2^width - 1 has been assigned: the first code written at
        // the new width is the one after that assignment, as decoders expect.
        if (nextCode > maxCode) {
            if (nextCode == kCodeLimit) {
                writer.put(kClearCode, codeWidth);
                std::fill(hashKeys.begin(), hashKeys.end(), -1);
                codeWidth = kInitialWidth;
                nextCode = kFirstFree - 1;
            } else {
                ++codeWidth;
            }
            maxCode = (1 << codeWidth) - 1;
        }
        ++nextCode;
    }
    writer.put(ent, codeWidth);
    // The decoder adds one more string on reading `ent` (unless ent follows a clear directly, in
    // which case nextCode is 258 and no widening is due); when that string's code is 2^width - 1
    // it reads the end code one bit wider.
    if (nextCode > maxCode && codeWidth < kMaxWidth) ++codeWidth;
    writer.put(kEndCode, codeWidth);
    writer.finish();
    out.push_back(0x00);  // block terminator
    out.push_back(0x3B);  // trailer
    return out;
}

}  // namespace pexadu::gif
