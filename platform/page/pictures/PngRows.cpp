#include "platform/page/pictures/PngRows.h"

#include <algorithm>
#include <cstdlib>

namespace pexadu::pngwalk {
namespace {

// A block header of more bits than this builds tables: a stored block's takes 3 bits, up to 7 to
// the byte's end and 32 of lengths, a fixed one's 3; the shortest dynamic one takes some 90.
constexpr qint64 kStoredHeaderBits = 42;

}  // namespace

qint64 RowLayout::Need() const
{
    qint64 need = 0;
    for (int pass = 0; pass < passCount; ++pass) need += passes[pass].rows * RowBytes(pass);
    return need;
}

qint64 RowLayout::RowCount() const
{
    qint64 count = 0;
    for (int pass = 0; pass < passCount; ++pass) count += passes[pass].rows;
    return count;
}

RowLayout LayoutOf(const unsigned char* header)
{
    RowLayout layout;
    const qint64 width = BigEndian32(header);
    const qint64 height = BigEndian32(header + 4);
    const int depth = header[8];
    const bool small = depth == 1 || depth == 2 || depth == 4;
    const bool large = depth == 8 || depth == 16;
    int channels = 0;
    switch (header[9]) {
    case 0: channels = small || large ? 1 : 0; break;       // grey
    case 2: channels = large ? 3 : 0; break;                // RGB
    case 3: channels = small || depth == 8 ? 1 : 0; break;  // palette
    case 4: channels = large ? 2 : 0; break;                // grey and alpha
    case 6: channels = large ? 4 : 0; break;                // RGB and alpha
    default: break;
    }
    if (channels == 0 || header[10] != 0 || header[11] != 0 || header[12] > 1) return layout;
    layout.bitsPerPixel = depth * channels;
    if (header[12] == 0) {
        if (width > 0 && height > 0) layout.passes[layout.passCount++] = {width, height};
        return layout;
    }
    // Adam7: each pass's first column and row, and its steps across and down.
    static constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const auto along = [](qint64 side, int first, int step) { return side > first ? (side - first + step - 1) / step : 0; };
    for (const auto& pass : kPasses) {
        const RowLayout::Pass each{along(width, pass[0], pass[2]), along(height, pass[1], pass[3])};
        if (each.columns > 0 && each.rows > 0) layout.passes[layout.passCount++] = each;
    }
    return layout;
}

// The bound on the walk's own inflating, held until the rows are complete; past it the stream is
// refused, as one no encoder writes. Its three parts:
// - Input: 2 bytes a byte of rows, 16 a row and 256. No deflate symbol takes more than 16 bits a
//   byte it makes (a match of 3 bytes in 48 bits), and encoders need far less: zlib, and libpng
//   through it, store a block that would not shrink, encoders of fixed codes alone take 9 bits a
//   byte. A flush after each row (zlib's Z_SYNC_FLUSH or Z_FULL_FLUSH, libpng's png_set_flush)
//   closes a block and adds an empty stored one: some 12 bytes a row.
// - Blocks: 2 a row, 1 for each 4 KiB of rows and 8. Without flushes zlib makes a block of every
//   16,383 symbols at its default memory level (each symbol a byte or more), 4,095 at level 6,
//   libpng and ImageMagick no smaller ones; a flush makes the row's block and the empty one. A
//   block without tables costs the inflater a few hundredths of a microsecond.
// - Blocks whose headers build tables (dynamic ones): for each pass, 1 a row but no more than 1
//   for each 256 bytes of its rows; and 2. A full table costs zlib some 5 us to build, what it
//   takes to inflate 4 KiB of rows, and encoders write one only where it saves more than its
//   header: zlib, flushing after each row, writes one a row for rows of 128 bytes or more (44 for
//   the 64 rows of a banner of 64 x 64), none for shorter ones, and one for each 16,383 symbols
//   without flushes. So tables cost at most some five times the rows' own inflating (rows of 256
//   bytes), and a picture of one pixel two tables: about what its decoding does.
// A megabyte of empty blocks ahead of a pixel is refused after two. (zlib's smallest memory levels,
// 1 to 5, make blocks of fewer symbols than this lets through; no PNG writer uses them.)
RowInflater::RowInflater(const RowLayout& layout, RowSink& sink, const IsCancelled& cancelled)
    : layout_(layout), sink_(sink), cancelled_(cancelled)
{
    const qint64 need = layout.Need();
    const qint64 rows = layout.RowCount();
    inputCap_ = 2 * need + 16 * rows + 256;
    blockCap_ = 2 * rows + need / 4096 + 8;
    tableCap_ = 2;
    qint64 widest = 0;
    for (int pass = 0; pass < layout.passCount; ++pass) {
        const RowLayout::Pass& each = layout.passes[pass];
        tableCap_ += std::min(each.rows, each.rows * layout.RowBytes(pass) / 256);
        widest = std::max(widest, layout.RowBytes(pass));
    }
    row_.resize(std::size_t(widest));
    rowBytes_ = layout.passCount > 0 ? layout.RowBytes(0) : 0;
    // 15: the largest window, whatever the header names (the header's own check stays).
    ready_ = layout.passCount > 0 && inflateInit2(&z_, 15) == Z_OK;
    // The stream's Adler-32 comes after the rows, where the walk never reads: zlib need not sum them.
    if (ready_) inflateValidate(&z_, 0);
}

RowInflater::~RowInflater()
{
    if (ready_) inflateEnd(&z_);
}

// Where in the stream the inflater stands, in bits: what it took, less the bits it holds unused.
qint64 RowInflater::BitsRead() const { return qint64(z_.total_in) * 8 - (z_.data_type & 63); }

// On to the next row; false when there is none.
bool RowInflater::NextRow()
{
    filled_ = 0;
    if (++rowInPass_ < layout_.passes[pass_].rows) return true;
    rowInPass_ = 0;
    if (++pass_ >= layout_.passCount) return false;
    rowBytes_ = layout_.RowBytes(pass_);
    return true;
}

Inflating RowInflater::Take(const unsigned char* data, qsizetype length)
{
    if (state_ != Inflating::Wanting) return state_;
    if (!ready_) return state_ = Inflating::Damaged;
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = uInt(length);
    for (;;) {
        // Each turn inflates a row at most, or ends at a block's edge: a cancel is heeded within
        // a row or a block.
        if (cancelled_ && cancelled_()) return state_ = Inflating::Cancelled;
        const qint64 before = BitsRead();
        z_.next_out = row_.data() + filled_;
        z_.avail_out = uInt(rowBytes_ - filled_);
        // Z_TREES: back at each block's start and at its header's end, where the blocks are counted.
        const int status = inflate(&z_, Z_TREES);
        const qint64 made = rowBytes_ - filled_ - qint64(z_.avail_out);
        filled_ += made;
        const qint64 at = BitsRead();
        if (z_.data_type & 128) blockStart_ = at;
        if (z_.data_type & 256) {
            ++blocks_;
            if (at - blockStart_ > kStoredHeaderBits) ++tableBlocks_;
        }
        if (filled_ == rowBytes_) {
            // libpng refuses a row of an unknown filter type.
            if (row_[0] > 4) return state_ = Inflating::Damaged;
            sink_.Take(row_.data(), rowBytes_, rowInPass_ == 0);
            ++rowsTaken_;
            if (!NextRow()) return state_ = Inflating::Complete;
        }
        if (qint64(z_.total_in) > inputCap_ || blocks_ > blockCap_ || tableBlocks_ > tableCap_)
            return state_ = Inflating::Costly;
        if (status == Z_STREAM_END) return state_ = Inflating::Ended;
        // Z_BUF_ERROR: nothing moved that zlib counts (a block boundary may still have gone by).
        if (status != Z_OK && status != Z_BUF_ERROR) return state_ = Inflating::Damaged;
        if (made == 0 && at == before && (z_.data_type & (128 | 256)) == 0) {
            if (z_.avail_in == 0) return Inflating::Wanting;
            // zlib always moves on with input and room for output; this is a stream it cannot read.
            return state_ = Inflating::Damaged;
        }
    }
}

void Unfilter(unsigned char* row, const unsigned char* previous, qint64 bytes, int bytesPerPixel)
{
    unsigned char* const data = row + 1;
    const qint64 n = bytes - 1;
    // A pass's first row stands on a row of zeros.
    const unsigned char* const above = previous ? previous + 1 : nullptr;
    const auto up = [above](qint64 i) { return above ? int(above[i]) : 0; };
    const int filter = row[0];
    row[0] = 0;
    const qint64 first = std::min<qint64>(bytesPerPixel, n);
    switch (filter) {
    case 1:  // Sub: the byte a pixel to the left
        for (qint64 i = bytesPerPixel; i < n; ++i) data[i] = static_cast<unsigned char>(data[i] + data[i - bytesPerPixel]);
        break;
    case 2:  // Up: the byte above
        if (above)
            for (qint64 i = 0; i < n; ++i) data[i] = static_cast<unsigned char>(data[i] + above[i]);
        break;
    case 3:  // Average: of the two
        for (qint64 i = 0; i < first; ++i) data[i] = static_cast<unsigned char>(data[i] + up(i) / 2);
        for (qint64 i = first; i < n; ++i)
            data[i] = static_cast<unsigned char>(data[i] + (data[i - bytesPerPixel] + up(i)) / 2);
        break;
    case 4:  // Paeth: the neighbour nearest to left + up - corner, ties to left, then up
        for (qint64 i = 0; i < first; ++i) data[i] = static_cast<unsigned char>(data[i] + up(i));
        for (qint64 i = first; i < n; ++i) {
            const int left = data[i - bytesPerPixel], over = up(i), corner = above ? above[i - bytesPerPixel] : 0;
            const int p = left + over - corner;
            const int toLeft = std::abs(p - left), toUp = std::abs(p - over), toCorner = std::abs(p - corner);
            const int predicted = toLeft <= toUp && toLeft <= toCorner ? left : toUp <= toCorner ? over : corner;
            data[i] = static_cast<unsigned char>(data[i] + predicted);
        }
        break;
    default:
        break;
    }
}

}  // namespace pexadu::pngwalk
