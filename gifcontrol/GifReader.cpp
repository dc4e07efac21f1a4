/*
 * Reads a GIF in one forward pass and builds a GifFile of frames, image positions and colour
 * tables. One Cursor is passed by reference through the helpers, so each must leave it just past
 * what it consumed. Extensions write either to the file's loop count or to a Pending record; the
 * next image descriptor copies that record, has its size checked against the limits, and is stored
 * as a GifFrame with a matching FrameBlock. Both exits and failures go through the stop lambda in
 * readGifFile, which sets the status and the stop offset.
 */
#include "GifReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace pexadu::gif {

namespace {

constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kApplicationLabel = 0xFF;
constexpr std::uint8_t kGraphicControlLabel = 0xF9;

// The byte readers over the file at `pos`; each returns false at the end of the data
// (a read past the end), leaving `pos` where it was.
struct Cursor {
    std::span<const std::uint8_t> data;
    std::size_t pos = 0;

    // pos can lie past the end: skipSubBlocks may leave it at size + 1, and readGifFile jumps to
    // fixed header offsets in short files. Comparing first keeps the unsigned subtraction from
    // wrapping to a huge count.
    std::size_t remaining() const { return pos < data.size() ? data.size() - pos : 0; }

    bool byte(std::uint8_t& out)
    {
        if (remaining() < 1) return false;
        out = data[pos++];
        return true;
    }
    // Little-endian, as GIF stores its numbers: bytes 2C 01 give 0x012C, which is 300.
    bool word(std::uint32_t& out)
    {
        if (remaining() < 2) return false;
        out = std::uint32_t{data[pos]} | (std::uint32_t{data[pos + 1]} << 8);
        pos += 2;
        return true;
    }
    // Past a chain of data sub-blocks and its terminator. Never fails: a length that runs past
    // the data stops at the end of the data, and every step moves forward.
    void skipSubBlocks()
    {
        while (pos < data.size() && data[pos] != 0) pos += std::size_t{data[pos]} + 1;
        // The extra 1 steps over the terminator. With 10 bytes of data and a length of 5 at
        // position 8, pos runs to 14 and is brought back to 11, so callers that need an offset
        // inside the file must clamp it.
        pos = std::min(pos + 1, data.size() + 1);
    }
    bool colourTable(ColourTable& table, int sizeField)
    {
        // The field is 0..7 because callers mask it with 7, so n runs from 2 to 256 and fits the
        // array. A field of 2 gives 8 colours, or 24 bytes.
        const int n = 1 << (sizeField + 1);
        // The whole table is checked before anything is written, so the loop needs no bounds test
        // and a failure leaves both table and pos unchanged.
        if (remaining() < std::size_t(3 * n)) return false;
        table = ColourTable{};
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* rgb = &data[pos + 3 * std::size_t(i)];
            table.colours[i] = (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
        }
        table.count = n;
        pos += 3 * std::size_t(n);
        return true;
    }
};

// The caller must make sure n bytes can be read from both pointers.
bool equalsIgnoringCase(const std::uint8_t* bytes, const char* text, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(bytes[i]) != std::tolower(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// The pending record a Graphic Control Extension fills for the next image only.
struct Pending {
    GifFrame frame;
    void clear() { frame = GifFrame{}; }
};

// Entered just past the label. The bytes 03 01 05 00 after the identifier set the loop count to 5,
// and the final skip then consumes the terminator. A value cut short leaves the earlier loop count
// in place.
void readApplicationExtension(Cursor& in, GifFile& file)
{
    std::uint8_t n = 0;
    if (!in.byte(n)) return;
    // ReadGifBytes(n): when fewer than n bytes remain nothing is taken and the test fails.
    if (in.remaining() >= n) {
        // The length is tested first, so the comparison runs only when eleven bytes are known to
        // remain.
        const bool netscape = n == 11 && equalsIgnoringCase(&in.data[in.pos], "NETSCAPE2.0", 11);
        in.pos += n;
        std::uint8_t s = 0;
        if (netscape && in.byte(s)) {
            std::uint32_t loops = 0;
            std::uint8_t subBlockNumber = 0;
            if (s == 3 && in.byte(subBlockNumber) && in.word(loops)) {
                file.loops = static_cast<std::int32_t>(loops);
            } else if (s != 3) {
                // Gives the size byte back so that skipSubBlocks reads it as a length. Without
                // this a 0 here would be lost as the terminator, and the following block would be
                // taken for sub-block data.
                in.pos -= 1;
            }
        }
    }
    in.skipSubBlocks();
}

void readGraphicControl(Cursor& in, Pending& pending, std::size_t storedFrames)
{
    // A second extension before the same image replaces the first entirely; no fields are merged.
    pending.clear();
    GifFrame& f = pending.frame;
    // The introducer and the label have been consumed, so the extension began two bytes back.
    f.gceOffset = static_cast<std::int64_t>(in.pos) - 2;
    std::uint8_t blockSize = 0;
    const std::size_t sizePos = in.pos;
    // A first sub-block of any size other than 4 carries no fields we can trust (giflib refuses it
    // too); the extension then still counts as the frame's, with every field 0.
    if (in.byte(blockSize) && blockSize == 4 && in.remaining() >= 4) {
        const std::uint8_t packed = in.data[in.pos];
        // Disposal is bits 2..4 and transparency bit 0: packed 0x09 gives disposal 2 with a
        // transparent index.
        std::uint8_t disposal = (packed >> 2) & 7;
        if (disposal > 3) disposal = 0;
        // Disposal 3 restores what was shown before the frame, and the first stored frame has
        // nothing before it.
        if (disposal == 3 && storedFrames == 0) disposal = 0;
        f.disposal = disposal;
        // The file counts hundredths of a second, so 10 becomes 100 ms. The largest value, 65535,
        // gives 655350 and fits.
        f.delayMs = static_cast<std::int32_t>((std::uint32_t{in.data[in.pos + 1]} |
                                               (std::uint32_t{in.data[in.pos + 2]} << 8)) * 10);
        f.transparent = (packed & 1) != 0;
        if (f.transparent) f.transparentIndex = in.data[in.pos + 3];
    }
    // Back to the size byte, so the chain is walked from its start whatever was read above.
    in.pos = sizePos;
    in.skipSubBlocks();
}

}  // namespace

const char* describe(ReadStatus status)
{
    switch (status) {
    case ReadStatus::Ok: return "read to the trailer";
    case ReadStatus::NotGif: return "not a GIF87a or GIF89a file";
    case ReadStatus::Truncated: return "the file ends before its trailer";
    case ReadStatus::NoColourTable: return "an image has no colour table, local or global";
    case ReadStatus::ZeroSizedFrame: return "an image has width or height 0";
    case ReadStatus::FrameTooLarge: return "an image is larger than the decoder allows";
    case ReadStatus::FrameOutsideCanvas: return "an image lies outside the largest canvas allowed";
    case ReadStatus::CanvasTooLarge: return "the images together are larger than the canvas allowed";
    case ReadStatus::TooManyPixels: return "the images together hold more pixels than allowed";
    case ReadStatus::TooManyFrames: return "the file has more images than allowed";
    case ReadStatus::UnknownBlock: return "a byte that starts no GIF block";
    }
    return "unknown";
}

std::string GifFile::reason() const
{
    // Ok and NotGif carry no position. Others read like "the file ends before its trailer (at byte
    // 512, after 2 frames)".
    std::string text = describe(status);
    if (status != ReadStatus::Ok && status != ReadStatus::NotGif) {
        text += " (at byte " + std::to_string(stopOffset) + ", after " + std::to_string(frames.size()) +
                (frames.size() == 1 ? " frame)" : " frames)");
    }
    return text;
}

GifFile readGifFile(std::span<const std::uint8_t> bytes, const GifLimits& limits)
{
    GifFile file;
    // Slot 0 belongs to the global table even when there is none, so the k-th local table lands at
    // index k and a frame's default table of 0 means global.
    file.palettes.resize(1);
    Cursor in{bytes, 0};

    auto stop = [&](ReadStatus status) -> GifFile& {
        file.status = status;
        file.stopOffset = std::min(in.pos, bytes.size());
        return file;
    };

    if (bytes.size() < 6 || !(equalsIgnoringCase(bytes.data(), "gif89a", 6) ||
                              equalsIgnoringCase(bytes.data(), "gif87a", 6)))
        return stop(ReadStatus::NotGif);

    // The Logical Screen Descriptor: only its packed field is read (the canvas is the union of
    // the frames).
    in.pos = 10;
    std::uint8_t packed = 0;
    if (!in.byte(packed)) return stop(ReadStatus::Truncated);
    // The 6-byte signature and 7-byte screen descriptor end here. A shorter file is caught by the
    // next read, which reports Truncated.
    in.pos = 13;
    if (packed & 0x80) {
        if (!in.colourTable(file.palettes[0], packed & 7)) return stop(ReadStatus::Truncated);
        file.hasGlobalTable = true;
    }

    Pending pending;
    std::int64_t totalPixels = 0;
    for (;;) {
        std::uint8_t b = 0;
        if (!in.byte(b)) return stop(ReadStatus::Truncated);
        if (b == 0) continue;
        if (b == kExtensionIntroducer) {
            std::uint8_t label = 0;
            if (!in.byte(label)) return stop(ReadStatus::Truncated);
            if (label == kApplicationLabel)
                readApplicationExtension(in, file);
            else if (label == kGraphicControlLabel)
                readGraphicControl(in, pending, file.frames.size());
            else
                in.skipSubBlocks();
            continue;
        }
        if (b != kImageSeparator) {
            // Steps back so that stopOffset names the trailer or the unknown byte itself.
            in.pos -= 1;
            return stop(b == kTrailer ? ReadStatus::Ok : ReadStatus::UnknownBlock);
        }

        const std::size_t separator = in.pos - 1;
        if (static_cast<std::int64_t>(file.frames.size()) >= limits.maxFrames) {
            in.pos = separator;
            return stop(ReadStatus::TooManyFrames);
        }
        GifFrame f = pending.frame;
        std::uint32_t left = 0, top = 0, width = 0, height = 0;
        std::uint8_t imagePacked = 0;
        if (!in.word(left) || !in.word(top) || !in.word(width) || !in.word(height) || !in.byte(imagePacked))
            return stop(ReadStatus::Truncated);
        // Refusals report the image's separator, while truncation reports where reading stopped.
        auto refuse = [&](ReadStatus status) -> GifFile& {
            in.pos = separator;
            return stop(status);
        };
        if (width == 0 || height == 0) return refuse(ReadStatus::ZeroSizedFrame);
        // Uses the size the file gives, not the clipped one, because the decoder writes full rows.
        // The product is 64-bit since 65535 x 65535 overflows a signed 32-bit integer.
        if (std::int64_t{width} * std::int64_t{height} > limits.maxFramePixels) return refuse(ReadStatus::FrameTooLarge);
        // Passing this test leaves at least one column and one row after the clipping below.
        if (std::int64_t{left} >= limits.maxCanvasSide || std::int64_t{top} >= limits.maxCanvasSide)
            return refuse(ReadStatus::FrameOutsideCanvas);
        // Clipped to the largest canvas allowed.
        const std::int32_t shownWidth = static_cast<std::int32_t>(std::min<std::int64_t>(width, limits.maxCanvasSide - std::int64_t{left}));
        const std::int32_t shownHeight = static_cast<std::int32_t>(std::min<std::int64_t>(height, limits.maxCanvasSide - std::int64_t{top}));
        // The grown canvas stays in locals until the frame is stored, so a refused image does not
        // change the file's canvas. A canvas 100 wide with a frame at left 80, shown width 40,
        // becomes 120.
        const std::int32_t canvasWidth = std::max<std::int32_t>(file.canvasWidth, static_cast<std::int32_t>(left) + shownWidth);
        const std::int32_t canvasHeight = std::max<std::int32_t>(file.canvasHeight, static_cast<std::int32_t>(top) + shownHeight);
        if (std::int64_t{canvasWidth} * canvasHeight > limits.maxCanvasPixels) return refuse(ReadStatus::CanvasTooLarge);
        if (totalPixels + std::int64_t{shownWidth} * shownHeight > limits.maxTotalPixels)
            return refuse(ReadStatus::TooManyPixels);

        if (imagePacked & 0x80) {
            ColourTable table;
            if (!in.colourTable(table, imagePacked & 7)) return stop(ReadStatus::Truncated);
            file.palettes.push_back(table);
            f.table = static_cast<std::int32_t>(file.palettes.size() - 1);
        } else if (!file.hasGlobalTable) {
            // the whole load fails, even when earlier frames were good.
            file.frames.clear();
            file.blocks.clear();
            // With no frames left the canvas must be empty too, since it is their union.
            file.canvasWidth = file.canvasHeight = 0;
            return refuse(ReadStatus::NoColourTable);
        }
        const std::size_t codeSizeOffset = in.pos;
        std::uint8_t codeSize = 0;
        if (!in.byte(codeSize)) return stop(ReadStatus::Truncated);
        // Data cut short still yields a stored frame; the next turn of the loop then finds no byte
        // and stops as Truncated.
        in.skipSubBlocks();

        f.left = static_cast<std::int32_t>(left);
        f.top = static_cast<std::int32_t>(top);
        f.width = shownWidth;
        f.height = shownHeight;
        f.interlaced = (imagePacked & 0x40) != 0;
        FrameBlock block;
        block.offset = separator;
        block.length = std::min(in.pos, bytes.size()) - separator;
        block.codeSizeOffset = codeSizeOffset;
        block.fileWidth = static_cast<std::int32_t>(width);
        block.fileHeight = static_cast<std::int32_t>(height);
        // Frames and blocks are pushed together, so one index serves both.
        file.frames.push_back(f);
        file.blocks.push_back(block);
        file.canvasWidth = canvasWidth;
        file.canvasHeight = canvasHeight;
        totalPixels += std::int64_t{shownWidth} * shownHeight;
        // A Graphic Control Extension applies to the next image only.
        pending.clear();
    }
}

}  // namespace pexadu::gif
