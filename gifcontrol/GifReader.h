// Walks the block structure of a GIF87a/GIF89a file and records, per frame, its
// rectangle, timing, transparency, disposal, colour table and where its image data lies. It never
// decompresses image data (that is the frame builder's job).
//
// Positions are 0-based offsets into the file's bytes.
#pragma once

#include "GifLimits.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pexadu::gif {

// A colour table as the control keeps it: entries 0x00RRGGBB, `count` the table's size (2..256);
// entries at and past `count` are 0.
struct ColourTable {
    std::array<std::uint32_t, 256> colours{};
    int count = 0;
};

// One frame as the reader records it (the GifFrame record).
struct GifFrame {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;   // after clipping to the canvas cap (see GifLimits)
    std::int32_t height = 0;
    std::int32_t delayMs = 0;  // the Graphic Control Extension's delay x 10; 0 without one
    std::int32_t table = 0;    // 0 = global, k = the k-th local table in file order
    std::uint8_t transparentIndex = 0;
    bool transparent = false;
    std::uint8_t disposal = 0;  // 0..3
    bool interlaced = false;
    // The frame's Graphic Control Extension (offset of its 0x21), or -1 without one.
    std::int64_t gceOffset = -1;
};

// Where a frame's image lies in the file: from its image separator (0x2C) up to and including
// the zero-length block that ends its data (or the end of the file when it was cut short).
struct FrameBlock {
    std::size_t offset = 0;      // the image separator
    std::size_t length = 0;
    std::size_t codeSizeOffset = 0;  // the LZW minimum code size byte
    // The frame's width and height as the file gives them (the decoder needs the full row length).
    std::int32_t fileWidth = 0;
    std::int32_t fileHeight = 0;
};

// Why the reader stopped. Ok: at the trailer. Any other value names the damage; frames stored
// before it are kept, so a file with frames and a non-Ok status "shows the frames that decoded".
enum class ReadStatus {
    Ok,
    NotGif,             // the signature is neither GIF87a nor GIF89a (letter case ignored)
    Truncated,          // the data ended before the trailer
    NoColourTable,      // an image without a local table in a file without a global one
    ZeroSizedFrame,     // an image descriptor with width or height 0
    FrameTooLarge,      // one frame's area is over GifLimits::maxFramePixels
    FrameOutsideCanvas, // a frame starts at or past GifLimits::maxCanvasSide
    CanvasTooLarge,     // the union of the frames is over GifLimits::maxCanvasPixels
    TooManyPixels,      // all frames together are over GifLimits::maxTotalPixels
    TooManyFrames,      // more than GifLimits::maxFrames images
    UnknownBlock,       // a byte that starts no block (the reading ends there)
};

// A sentence for logs and tools.
const char* describe(ReadStatus status);

struct GifFile {
    std::vector<GifFrame> frames;
    std::vector<FrameBlock> blocks;     // one per frame
    std::vector<ColourTable> palettes;  // [0] global (count 0 when absent), [k] k-th local
    bool hasGlobalTable = false;
    std::int32_t canvasWidth = 0;   // largest left + width over the stored frames
    std::int32_t canvasHeight = 0;  // largest top + height
    std::int32_t loops = 0;         // "NETSCAPE2.0" loop count; 0 = forever or none
    ReadStatus status = ReadStatus::NotGif;
    // Where the reading stopped (for the reason's text).
    std::size_t stopOffset = 0;

    // The reason in a sentence, e.g. "truncated at byte 512 after 2 frames".
    std::string reason() const;
};

// Reads a GIF. With no frame stored the file is refused: frames is empty and status says why.
GifFile readGifFile(std::span<const std::uint8_t> bytes, const GifLimits& limits = {});

}  // namespace pexadu::gif
