/*
 * Decodes a GIF held in memory with giflib into palette-indexed frames, then paints those frames
 * into the canvases a player should show. The reading half walks giflib's records one at a time,
 * carrying each graphic control forward to the next image; the composing half works only from the
 * resulting File. Disposal and transparency are stored as the file gives them and interpreted
 * during composition. A decode that stops early still returns the frames finished before it, with
 * complete false and error set.
 */
#include "GiflibReference.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace gifref {

namespace {

// The read position behind giflib's input callback. The bytes are borrowed, so the vector must
// outlive the open gif.
struct Memory {
    const std::vector<std::uint8_t>* bytes;
    std::size_t pos = 0;
};

// giflib's input callback: with 3 bytes left and n = 8 it copies 3 and returns 3, and giflib takes
// a count shorter than it asked for as a read error.
int readMemory(GifFileType* gif, GifByteType* out, int n)
{
    auto* m = static_cast<Memory*>(gif->UserData);
    // pos never passes the size, because each advance is capped by what is left, so this unsigned
    // subtraction cannot wrap.
    const std::size_t left = m->bytes->size() - m->pos;
    const std::size_t take = std::min<std::size_t>(left, static_cast<std::size_t>(n));
    std::memcpy(out, m->bytes->data() + m->pos, take);
    m->pos += take;
    return static_cast<int>(take);
}

// Packs red 0x12, green 0x34, blue 0x56 as 0x00123456; alpha is added when composing. Without a
// map the table is empty.
std::vector<std::uint32_t> coloursOf(const ColorMapObject* map)
{
    std::vector<std::uint32_t> out;
    if (!map) return out;
    for (int i = 0; i < map->ColorCount; ++i)
        out.push_back((std::uint32_t{map->Colors[i].Red} << 16) | (std::uint32_t{map->Colors[i].Green} << 8) |
                      map->Colors[i].Blue);
    return out;
}

}  // namespace

// A path that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

File readWithGiflib(const std::vector<std::uint8_t>& bytes)
{
    File file;
    Memory memory{&bytes};
    int error = 0;
    // Opening already reads the header and screen size. On failure there is no gif to ask, so the
    // reason comes back through error.
    GifFileType* gif = DGifOpen(&memory, readMemory, &error);
    if (!gif) {
        file.error = GifErrorString(error) ? GifErrorString(error) : "open failed";
        return file;
    }
    file.screenWidth = gif->SWidth;
    file.screenHeight = gif->SHeight;
    // Holds the latest graphic control until an image takes it.
    Frame pending;
    bool done = false;
    while (!done) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) break;
        if (type == TERMINATE_RECORD_TYPE) {
            // Set only at the trailer; whatever else ends the loop leaves it false, and an error
            // text is filled in below.
            file.complete = true;
            break;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) break;
            bool netscape = false;
            // giflib puts a sub-block's length in byte 0 and its data from byte 1 on.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4) {
                GraphicsControlBlock gcb;
                DGifExtensionToGCB(4, block + 1, &gcb);
                // Starting from a fresh Frame makes a second graphic control replace the first
                // instead of merging with it.
                pending = Frame{};
                pending.hasGce = true;
                // The shift binds before the mask: packed byte 0x0D gives 3. Values 4 to 7 are
                // kept here and mapped when composing.
                pending.disposal = block[1] >> 2 & 7;
                pending.delayCs = gcb.DelayTime;
                // giflib gives -1 when the transparency flag is clear, the same value Frame uses
                // for none.
                pending.transparent = gcb.TransparentColor;
            } else if (code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11) {
                netscape = true;
                for (int i = 0; i < 11; ++i)
                    if (std::toupper(block[1 + i]) != "NETSCAPE2.0"[i]) netscape = false;
            }
            bool first = true;
            // Drains the extension up to its null block; otherwise the next record type would be
            // read from the middle of it.
            for (;;) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                    done = true;
                    break;
                }
                if (!block) break;
                // The count is little-endian: bytes 0x2C, 0x01 give 300. Only the first sub-block
                // after the identifier can supply it.
                if (netscape && first && block[0] == 3) file.loops = block[2] | (block[3] << 8);
                first = false;
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) break;
        Frame f = pending;
        // A graphic control applies to one image, so the next starts from defaults.
        pending = Frame{};
        const GifImageDesc& d = gif->Image;
        f.left = d.Left;
        f.top = d.Top;
        f.width = d.Width;
        f.height = d.Height;
        f.interlaced = d.Interlace;
        f.colours = coloursOf(d.ColorMap ? d.ColorMap : gif->SColorMap);
        // Multiplied as long long, since 65535 x 65535 overflows an int.
        if (static_cast<long long>(f.width) * f.height > (1LL << 26)) break;  // a test has no use for more
        f.indices.assign(static_cast<std::size_t>(f.width) * f.height, 0);
        // Rows of an interlaced image arrive in four passes; for height 10 they are 0 8, 4, 2 6,
        // then 1 3 5 7 9. Each is written at its display row.
        static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        bool ok = true;
        if (f.interlaced) {
            for (int pass = 0; pass < 4 && ok; ++pass)
                for (int y = kStart[pass]; y < f.height && ok; y += kStep[pass])
                    ok = DGifGetLine(gif, f.indices.data() + static_cast<std::size_t>(y) * f.width, f.width) == GIF_OK;
        } else {
            for (int y = 0; y < f.height && ok; ++y)
                ok = DGifGetLine(gif, f.indices.data() + static_cast<std::size_t>(y) * f.width, f.width) == GIF_OK;
        }
        // A partly decoded frame is dropped.
        if (!ok) break;
        file.frames.push_back(std::move(f));
    }
    // Must come before the close, which frees gif.
    if (!file.complete && file.error.empty())
        file.error = GifErrorString(gif->Error) ? GifErrorString(gif->Error) : "error";
    DGifCloseFile(gif, &error);
    return file;
}

std::vector<std::vector<std::uint32_t>> composeByReference(const File& file, int& cw, int& ch)
{
    const auto& frames = file.frames;
    cw = ch = 0;
    for (const Frame& f : frames) {
        // The canvas is the union of the frames; the screen size in the file plays no part.
        cw = std::max(cw, f.left + f.width);
        ch = std::max(ch, f.top + f.height);
    }
    // The reader's rules for the disposal field.
    std::vector<int> disposal;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        int d = frames[i].disposal;
        // Fields 4 to 7 count as 0, and so does 3 on the first frame.
        if (d > 3) d = 0;
        if (d == 3 && i == 0) d = 0;
        disposal.push_back(d);
    }
    // The builder's choice of composition and mask.
    bool anyTransparent = false, allRestore = true, needMask = false;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        anyTransparent |= frames[i].transparent >= 0;
        allRestore &= disposal[i] == 2;
        needMask |= disposal[i] == 2 || disposal[i] == 3;
    }
    // A lone frame, or frames that all have disposal 2, are each shown alone on a clear canvas.
    const bool compose = frames.size() > 1 && !allRestore;
    if (compose && !needMask) {
        const Frame& f1 = frames.front();
        // Without disposal 2 or 3, a mask is still needed if frame 1 has a transparent index, or
        // if any frame has one and frame 1 does not fill the canvas.
        needMask = f1.transparent >= 0 || (anyTransparent && (f1.width != cw || f1.height != ch));
    }
    const std::uint32_t background = needMask ? 0x00000000u : 0xFF000000u;

    auto colourOf = [](const Frame& f, std::uint8_t i) -> std::uint32_t {
        if (f.transparent >= 0 && i == f.transparent) return 0;
        // An index past the table is opaque black: index 6 of four colours gives 0xFF000000.
        return 0xFF000000u | (i < f.colours.size() ? f.colours[i] : 0u);
    };
    auto draw = [&](std::vector<std::uint32_t>& canvas, const Frame& f) {
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const std::uint8_t i = f.indices[static_cast<std::size_t>(y) * f.width + x];
                if (f.transparent >= 0 && i == f.transparent) continue;
                canvas[static_cast<std::size_t>(f.top + y) * cw + f.left + x] = colourOf(f, i);
            }
    };

    std::vector<std::vector<std::uint32_t>> shown;
    const std::size_t n = static_cast<std::size_t>(cw) * ch;
    if (!compose) {
        // Runs one step past the end, so three frames give four canvases: 0, 1, 2, 0.
        for (std::size_t k = 0; k <= frames.size(); ++k) {
            std::vector<std::uint32_t> canvas(n, 0u);
            draw(canvas, frames[k % frames.size()]);
            shown.push_back(std::move(canvas));
        }
        return shown;
    }
    std::vector<std::uint32_t> canvas(n, background);
    for (std::size_t step = 0; step <= frames.size(); ++step) {
        const std::size_t i = step % frames.size();
        const Frame& f = frames[i];
        // Wrapping to the first frame clears what the last one left.
        if (i == 0) std::fill(canvas.begin(), canvas.end(), background);
        const std::vector<std::uint32_t> before = canvas;
        draw(canvas, f);
        shown.push_back(canvas);
        // Disposal runs after the canvas is stored, so it affects only the next step, and 2 clears
        // just this frame's rectangle.
        if (disposal[i] == 2) {
            for (int y = f.top; y < f.top + f.height; ++y)
                for (int x = f.left; x < f.left + f.width; ++x) canvas[static_cast<std::size_t>(y) * cw + x] = background;
        } else if (disposal[i] == 3) {
            canvas = before;
        }
    }
    return shown;
}

}  // namespace gifref
