#include "LzwDecoder.h"

#include <algorithm>
#include <cstring>

namespace pexadu::gif {

namespace {

constexpr std::size_t kPadding = 8;  // a code is read with one 64-bit load

// Joins the data sub-blocks after the code-size byte; a length that runs past the file is cut
// at the end of the file. `most` bounds the joined size (the frame's block length): the buffer
// takes it at once instead of growing, and growing copies, through the data.
void gatherSubBlocks(std::span<const std::uint8_t> file, std::size_t pos, std::size_t most, std::vector<std::uint8_t>& data)
{
    data.clear();
    data.reserve(std::min(most, file.size()) + kPadding);
    const std::size_t end = file.size();
    while (pos < end) {
        const std::size_t len = file[pos++];
        if (len == 0) break;
        const std::size_t take = std::min(len, end - pos);
        data.insert(data.end(), file.data() + pos, file.data() + pos + take);
        pos += take;
    }
    data.insert(data.end(), kPadding, 0);
}

// Copies a string written earlier in the output to o. The source ends at or before o, except for
// the string of the code just added (its last byte is its own first byte, at o): that one is
// copied forward a byte at a time. A short string is copied with two 8-byte moves when the output
// has room for them; what they write past the string is overwritten by the strings that follow.
inline void copyString(std::uint8_t* o, const std::uint8_t* src, std::size_t len, std::size_t room)
{
    if (src + len > o) {
        for (std::size_t i = 0; i < len; ++i) o[i] = src[i];
        return;
    }
    if (len <= 16 && room >= 16) {
        std::uint64_t a, b;
        std::memcpy(&a, src, 8);
        std::memcpy(&b, src + 8, 8);
        std::memcpy(o, &a, 8);
        std::memcpy(o + 8, &b, 8);
        return;
    }
    std::memcpy(o, src, len);
}

// Decodes into `out` (count pixels, in stream order); pixels the stream does not reach become
// index 0, so the output needs no clearing beforehand. A code's string is the previous code's
// string, which ends where the new one's first byte goes, and that byte: so every string lies in
// the output already and is copied from there, and a new entry starts where the previous string
// did.
DecodeStatus decodeStream(const std::uint8_t* src, std::size_t srcBytes, int codeSize, std::uint8_t* out,
                          std::size_t count, std::uint32_t* at)
{
    lzw::Table table(codeSize);
    const int clear = table.clearCode();
    const std::uint64_t totalBits = std::uint64_t{srcBytes} * 8;
    std::uint64_t bitPos = 0;
    std::uint8_t* o = out;
    std::uint8_t* const end = out + count;
    const auto fail = [&](DecodeStatus status) {
        std::memset(o, 0, static_cast<std::size_t>(end - o));
        return status;
    };

    while (o < end) {
        const int width = table.width();
        if (bitPos + static_cast<std::uint64_t>(width) > totalBits) return fail(DecodeStatus::DataEnded);
        std::uint64_t word;
        std::memcpy(&word, src + (bitPos >> 3), sizeof word);  // srcBytes + kPadding are readable
        const int code = static_cast<int>((word >> (bitPos & 7)) & table.mask());
        bitPos += static_cast<std::uint64_t>(width);

        // The entry a code adds starts where the previous string does, which ends here; set
        // before the code's string is looked up, since a code can be that very entry.
        const auto added = [&](int entry, std::uint32_t previous) {
            at[entry] = static_cast<std::uint32_t>(o - out) - previous;
        };
        if (code < clear) {
            table.root(added);
            *o++ = static_cast<std::uint8_t>(code);
            continue;
        }
        if (code == clear) {
            table.restart();
            continue;
        }
        if (code == clear + 1) return fail(DecodeStatus::EndCodeTooSoon);
        const int length = table.string(code, added);
        if (length == lzw::Table::kNotInTable) return fail(DecodeStatus::BadCode);
        // Only the string's head fits at the end of the output.
        const std::size_t room = static_cast<std::size_t>(end - o);
        const std::size_t len = std::min<std::size_t>(static_cast<std::size_t>(length), room);
        copyString(o, out + at[code], len, room);
        o += len;
    }
    return DecodeStatus::Ok;
}

}  // namespace

const char* describe(DecodeStatus status)
{
    switch (status) {
    case DecodeStatus::Ok: return "decoded";
    case DecodeStatus::BadCodeSize: return "LZW minimum code size outside 2..8";
    case DecodeStatus::BadCode: return "an LZW code that is not in the table";
    case DecodeStatus::EndCodeTooSoon: return "the LZW end code before the last pixel";
    case DecodeStatus::DataEnded: return "the image data ends before the last pixel";
    }
    return "unknown";
}

DecodeStatus decodeImage(std::span<const std::uint8_t> file, const FrameBlock& block, bool interlaced,
                         std::uint8_t* out, LzwScratch& scratch)
{
    const std::size_t w = static_cast<std::size_t>(block.fileWidth);
    const std::size_t h = static_cast<std::size_t>(block.fileHeight);
    const std::size_t count = w * h;  // both were checked against the caps by the reader
    if (block.codeSizeOffset >= file.size()) {
        std::memset(out, 0, count);
        return DecodeStatus::DataEnded;
    }
    const int codeSize = file[block.codeSizeOffset];
    if (codeSize < lzw::kMinCodeSize || codeSize > lzw::kMaxCodeSize) {
        std::memset(out, 0, count);
        return DecodeStatus::BadCodeSize;
    }
    gatherSubBlocks(file, block.codeSizeOffset + 1, block.length, scratch.data);
    const std::size_t srcBytes = scratch.data.size() - kPadding;
    if (!interlaced) return decodeStream(scratch.data.data(), srcBytes, codeSize, out, count, scratch.at);

    // Interlaced: decode in stream order, then put each row in its place (rows 0, 8, ..; 4, 12,
    // ..; 2, 6, ..; 1, 3, ..). Rows the stream did not reach become index 0.
    scratch.rows.resize(count);
    std::uint8_t* linear = scratch.rows.data();
    const DecodeStatus status = decodeStream(scratch.data.data(), srcBytes, codeSize, linear, count, scratch.at);
    static constexpr std::size_t kStart[4] = {0, 4, 2, 1};
    static constexpr std::size_t kStep[4] = {8, 8, 4, 2};
    std::size_t row = 0;
    for (int pass = 0; pass < 4; ++pass)
        for (std::size_t y = kStart[pass]; y < h; y += kStep[pass], ++row)
            std::memcpy(out + y * w, linear + row * w, w);
    return status;
}

}  // namespace pexadu::gif
