// The blocks of a GIF, walked before a page view lets it be decoded. The decoder gets a copy with
// only the blocks that draw the picture: the header with its colour table, the graphic control
// extensions (delay, disposal, transparency), the image descriptors with their colour tables
// and data, and the trailer. Comment, application (looping, XMP), plain-text and unknown
// extensions are left out, whatever their length.
//
// Every sub-block's length is checked against the bytes left. A cut-off file keeps what it has,
// as a decoder would read it; a byte where a block should start ends the walk there, as it ends
// the decoder's.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace pexadu::gifwalk {

enum class Walk {
    Complete,       // walked to the trailer
    StrayByte,      // a byte that starts no block: the walk ended there, kept ends with a trailer
    Truncated,      // the bytes end first; kept holds what was walked, a drawing block cut as it is
    NotGif,         // the bytes do not begin with GIF87a or GIF89a
    TooManyBlocks,  // more extensions and images than any banner has: the walk stopped there
};

struct Walked {
    Walk walk;
    // The drawing blocks, unchanged; empty for NotGif and TooManyBlocks.
    QByteArray kept;
};

// Walks at most kMaxBlocks extensions and images together.
inline constexpr int kMaxBlocks = 4096;

Walked KeepDrawingBlocks(QByteArrayView bytes);

}  // namespace pexadu::gifwalk
