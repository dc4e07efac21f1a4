// The chunks of a PNG, walked before a page view lets it be decoded, and the picture written
// afresh from what the walk read, so that every byte the decoder reads was written here, in the
// one form every reader of PNG reads alike. Nothing of the file goes through unread.
//
// libpng reads every chunk of the header before it says how large the picture is: it inflates
// each compressed text (zTXt, iTXt) and colour profile (iCCP) it meets, and Qt copies every text
// into the picture, so a small file of a few such chunks costs seconds and gigabytes. The picture
// is written with only what draws it: IHDR, PLTE and tRNS as its colour type has them and libpng
// takes them in their order (a palette's tRNS before its PLTE it drops, and an RGB picture's
// transparent colour when a PLTE follows it), one zlib stream, IEND. The colour-space chunks (gAMA, cHRM, sRGB) go too: the panes draw pixels as they
// are, never colour-managed. Every chunk's length is checked against the bytes left and its
// checksum against its bytes, those that are left out included: a file that is damaged anywhere
// is no banner.
//
// The IDATs' zlib stream is inflated here (PngRows.h) to the rows the header needs, and no
// further: libpng inflates a stream to its end, so a picture of one pixel whose stream goes on
// with a gigabyte of zeros would cost seconds; the walk stops at the rows' last byte, and the
// written stream holds exactly the rows, in stored blocks (PngWriter.h), which a decoder only
// copies. The walk's own inflating is bounded by the rows too: a stream whose input or blocks run
// far past what the rows need before they are complete (a megabyte of empty blocks ahead of one
// pixel) is refused, as is one that ends, is damaged or stops short of the rows. A 16-bit RGB
// picture with a transparent colour is written with an alpha channel (PngAlpha.h). A cancelled
// picture's walk ends within a chunk, a row or a block (PngRows.h): the walk is most of the work a
// PNG costs before its decoder reads it.
//
// What a write holds at most: the written file, whose size is the rows' and their frames'. The
// largest picture the side limit lets through, 1,024 x 1,024 at 8 bytes a pixel and interlaced,
// has 8,390,528 bytes of rows, written in a file of 8,392,772 bytes; beside it the walk holds three
// rows (24 KiB at most) and zlib's inflater (some 40 KiB, its 32 KiB window included).
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include "platform/page/pictures/PngRows.h"

namespace pexadu::pngwalk {

enum class Walk {
    Complete,       // walked to IEND; written holds the picture written afresh
    NotPng,         // the bytes do not begin with the PNG signature
    NoHeader,       // the first chunk is not an IHDR of 13 bytes that libpng takes: a bit depth that
                    // its colour type allows, compression and filter method 0, interlace 0 or 1
    TooLarge,       // IHDR's width or height is 0 or over the side limit
    OverBudget,     // IHDR's width times height is over the pixels the page has left
    Truncated,      // the bytes end inside a chunk, or before IEND
    BadChecksum,    // a chunk's CRC does not match its type and data
    Malformed,      // a length over 2^31 - 1, a type that is not four letters, a second IHDR
    TooManyChunks,  // more chunks than any picture needs: the walk stopped there
    BadPalette,     // a palette picture without a PLTE before its IDATs or with one of a length
                    // libpng refuses (not 1 to 256 entries of 3 bytes), an empty one in an RGB
                    // picture, or a second PLTE (a grey picture's first it ignores)
    StreamShort,    // no IDAT, or the stream or the run of IDATs ends before the rows are complete
    StreamDamaged,  // zlib refuses the stream before the rows are complete, or a row's filter
                    // type is past 4
    StreamCostly,   // the stream's input or blocks run past the walk's bound (PngRows.cpp)
                    // before the rows are complete
    Cancelled,      // the picture was cancelled (PngRows.h) before the walk's end
};

struct Walked {
    Walk walk;
    // The picture written afresh: the signature, IHDR, PLTE (a palette picture's, no more entries
    // than its bit depth can name), tRNS (where its colour type and length are those libpng takes,
    // before the IDATs), the rows in stored blocks, IEND. Empty unless the walk is Complete.
    QByteArray written;
    // The rows the written stream inflates to, in bytes. 0 unless the walk is Complete.
    qint64 inflatedBytes = 0;
    // IHDR's width times height where the walk refused the picture once its rows' inflating had
    // begun (the stream short, damaged or costly, or a chunk after it broken): that work was done,
    // and the page is charged for it as for a decoded picture. 0 otherwise.
    qint64 refusedPixels = 0;
    // The rows the walk took from the stream, whatever its end.
    qint64 rows = 0;
};

// Walks at most kMaxChunks chunks, IEND included. A picture's IDATs are cut at 8 KiB each by
// libpng's writer and at 32 KiB to 1 MiB by other encoders, so a banner of the 1 MiB a view
// takes has a few hundred at most.
inline constexpr int kMaxChunks = 4096;

Walked WriteAfresh(QByteArrayView bytes, int maxSide, qint64 maxPixels, const IsCancelled& cancelled = {});

}  // namespace pexadu::pngwalk
