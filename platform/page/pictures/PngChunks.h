// The chunks of a PNG, walked before a page view lets it be decoded. libpng reads every chunk
// of the header before it says how large the picture is: it inflates each compressed text
// (zTXt, iTXt) and colour profile (iCCP) it meets, and Qt copies every text into the picture,
// so a small file of a few such chunks costs seconds and gigabytes. The decoder gets a copy with
// only the chunks that draw the picture: IHDR, PLTE, tRNS, the IDATs and IEND. The colour-space
// chunks (gAMA, cHRM, sRGB) go too: the panes draw pixels as they are, never colour-managed.
//
// Every chunk's length is checked against the bytes left and its checksum against its bytes,
// those that are left out included. A damaged chunk refuses the picture: libpng refuses one that
// draws, and a file that is damaged anywhere is no banner.
//
// The IDATs' zlib stream is inflated too, into a small buffer that keeps nothing, because libpng
// inflates the whole stream whatever the rows need: a picture of one pixel whose stream goes on
// with a gigabyte of zeros costs seconds. The rows need a filter byte and the row's pixels for
// each row of the picture (for an interlaced one, of each of its seven passes that has pixels);
// the walk stops inflating as soon as more than that comes out. libpng shows a picture whose
// stream runs on (it warns of too much image data), but refuses one whose stream is merely cut
// short after the rows, so a stream that runs on is cut at the last block boundary before the
// rows' end and ended there with stored blocks of the rest of the rows: the decoder draws the same
// pixels and inflates no more than the rows. Whatever follows the stream's end goes (libpng skips
// it unread). A stream that ends before the rows are complete, is damaged, or just stops passes
// as it is: libpng refuses it as it always did, after inflating no more than the walk did.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace pexadu::pngwalk {

enum class Walk {
    Complete,       // walked to IEND; kept holds the drawing chunks
    NotPng,         // the bytes do not begin with the PNG signature
    NoHeader,       // the first chunk is not an IHDR of 13 bytes that libpng takes: a bit depth that
                    // its colour type allows, compression and filter method 0, interlace 0 or 1
    TooLarge,       // IHDR's width or height is 0 or over the side limit
    OverBudget,     // IHDR's width times height is over the pixels the page has left
    Truncated,      // the bytes end inside a chunk, or before IEND
    BadChecksum,    // a chunk's CRC does not match its type and data
    Malformed,      // a length over 2^31 - 1, a type that is not four letters, a second IHDR
    TooManyChunks,  // more chunks than any picture needs: the walk stopped there
};

struct Walked {
    Walk walk;
    // The signature and the drawing chunks, unchanged but for the IDATs: those after the stream's
    // end left out, and the one where a stream that runs on is cut rewritten. Empty unless the
    // walk is Complete.
    QByteArray kept;
    // What the IDAT stream in kept inflates to, in bytes, as the walk inflated it: at most the
    // rows' need. 0 unless the walk is Complete.
    qint64 inflatedBytes = 0;
};

// Walks at most kMaxChunks chunks, IEND included. A picture's IDATs are cut at 8 KiB each by
// libpng's writer and at 32 KiB to 1 MiB by other encoders, so a banner of the 1 MiB a view
// takes has a few hundred at most.
inline constexpr int kMaxChunks = 4096;

Walked KeepDrawingChunks(QByteArrayView bytes, int maxSide, qint64 maxPixels);

}  // namespace pexadu::pngwalk
