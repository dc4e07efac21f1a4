// The rows of a PNG's picture: where they stand in its zlib stream, and that stream inflated to
// them, row by row, under a bound on the inflater's work. Inside the PNG walk (PngChunks.h).
//
// The inflater's window is zlib's largest (32 KiB, the furthest a deflate distance reaches),
// whatever the stream's header names, as libpng's is when Qt reads a PNG (Qt turns on libpng's
// PNG_MAXIMUM_INFLATE_WINDOW): a stream that libpng draws is drawn here. zlib keeps that window
// itself, so the rows' bytes can go out a row at a time.
#pragma once

#include <zlib.h>

#include <QtGlobal>
#include <functional>
#include <vector>

namespace pexadu::pngwalk {

// A PNG's numbers, big-endian.
inline quint32 BigEndian32(const unsigned char* at)
{
    return (quint32(at[0]) << 24) | (quint32(at[1]) << 16) | (quint32(at[2]) << 8) | quint32(at[3]);
}

// The rows of a header's picture as its zlib stream holds them: for each Adam7 pass that has
// pixels (the whole picture when it is not interlaced) its columns and rows; each row a filter
// byte and the pass's row of pixels packed at the header's bits a pixel, rounded up to bytes.
struct RowLayout {
    struct Pass {
        qint64 columns = 0;
        qint64 rows = 0;
    };
    int bitsPerPixel = 0;  // 0 for a header that libpng refuses
    int passCount = 0;
    Pass passes[7];

    qint64 RowBytes(int pass) const { return 1 + (passes[pass].columns * bitsPerPixel + 7) / 8; }
    qint64 Need() const;
    qint64 RowCount() const;
};

// The layout of the 13 bytes of an IHDR's data. Its bitsPerPixel is 0 for what libpng refuses
// (png_check_IHDR): a bit depth the colour type does not allow, or an unknown compression, filter
// or interlace method.
RowLayout LayoutOf(const unsigned char* header);

// Takes the rows as they come, in the stream's order, each a filter byte and its pixels. It may
// change a row in place.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void Take(unsigned char* row, qint64 bytes, bool firstOfPass) = 0;
};

// Whether the picture is still wanted: true once its page is gone (from any thread). The walk asks
// before each chunk, each row and each block of the stream, so that a cancel ends it within one of
// them. Empty: never cancelled.
using IsCancelled = std::function<bool()>;

enum class Inflating {
    Wanting,   // the data so far is taken: the rows want the next IDAT's
    Complete,  // every row has gone to the sink; the stream's rest is never read
    Ended,     // the stream ended before the rows were complete
    Damaged,   // zlib refuses the stream (or has no memory for it), or a row's filter type is past 4
    Costly,    // the stream's input or its blocks ran past the bound before the rows were complete
    Cancelled, // cancelled (IsCancelled) before the rows were complete
};

class RowInflater {
public:
    // cancelled is asked before each row and each block; it lives as long as the inflater.
    RowInflater(const RowLayout& layout, RowSink& sink, const IsCancelled& cancelled);
    ~RowInflater();
    RowInflater(const RowInflater&) = delete;
    RowInflater& operator=(const RowInflater&) = delete;

    // One IDAT's data, inflated as far as it goes. After anything but Wanting the stream is over
    // and every later call answers the same.
    Inflating Take(const unsigned char* data, qsizetype length);

    // The rows gone to the sink so far.
    qint64 RowsTaken() const { return rowsTaken_; }

private:
    qint64 BitsRead() const;
    bool NextRow();

    const RowLayout& layout_;
    RowSink& sink_;
    const IsCancelled& cancelled_;
    z_stream z_{};
    bool ready_ = false;
    Inflating state_ = Inflating::Wanting;
    std::vector<unsigned char> row_;
    int pass_ = 0;
    qint64 rowInPass_ = 0;
    qint64 rowBytes_ = 0;
    qint64 filled_ = 0;
    qint64 rowsTaken_ = 0;
    // The bound (RowInflater's constructor says why) and what the stream has spent of it.
    qint64 inputCap_ = 0, blockCap_ = 0, tableCap_ = 0;
    qint64 blocks_ = 0, tableBlocks_ = 0;
    qint64 blockStart_ = 0;
};

// A row's filter (types 1 to 4) undone in place against the row before it in the same pass (null
// for a pass's first row, which stands on a row of zeros), pixels of bytesPerPixel bytes; its
// filter byte becomes 0.
void Unfilter(unsigned char* row, const unsigned char* previous, qint64 bytes, int bytesPerPixel);

}  // namespace pexadu::pngwalk
