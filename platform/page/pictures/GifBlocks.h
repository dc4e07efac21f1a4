// The blocks of a GIF, walked before a page view lets it be decoded. A page shows a still, its
// first image, and the decoder reads no further than that image's data for it; so the decoder
// gets a copy with only the blocks that draw that image: the header with its colour table, the
// graphic control extensions before it (delay, disposal, transparency), its descriptor with its
// colour table and data, and a trailer. Comment, application (looping, XMP), plain-text and
// unknown extensions are left out, whatever their length, and so is everything after the first
// image; the rest of the file is still walked (but after data cut, below), so that a file of more
// blocks than any banner has is refused.
//
// The first image's LZW codes are followed as a decoder follows them (lzw/LzwCodes.h), from the
// string lengths alone, and they pass only as far as they draw that image: at most its pixels
// and the rest of the string that makes its last one. A code after that, a code not in the
// table, or a run of clear codes ends the data there with an end code (what a decoder would draw
// of them is past the image, or is damage); nothing after the end code passes. Data cut so ends
// the walk: nothing after it reaches the decoder, and a megabyte of codes left out costs no walk.
// So the decoder makes at most the image's pixels and one string more, whatever the data holds.
// An image larger than the logical screen is refused, since what the view shows is the screen.
//
// Every sub-block's length is checked against the bytes left. A cut-off file keeps what it has,
// as a decoder would read it; a byte where a block should start ends the walk there, as it ends
// the decoder's.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace pexadu::gifwalk {

enum class Walk {
    Complete,         // walked to the trailer
    StrayByte,        // a byte that starts no block: the walk ended there, kept ends with a trailer
    Cut,              // the first image's data cut (above): the walk ended there, kept ends with a trailer
    Truncated,        // the bytes end first; kept holds what was walked, a drawing block cut as it is
    NotGif,           // the bytes do not begin with GIF87a or GIF89a
    TooManyBlocks,    // more extensions and images than any banner has: the walk stopped there
    BadCodeSize,      // the first image's LZW minimum code size is outside 2 to 8
    LargerThanScreen, // the first image is wider or taller than the logical screen
};

struct Walked {
    Walk walk;
    // The drawing blocks of the first image, unchanged but for its data cut as above; empty for
    // NotGif, TooManyBlocks, BadCodeSize and LargerThanScreen.
    QByteArray kept;
    // The pixels the first image's passed codes make (those the walk counted).
    qint64 codePixels = 0;
};

// Walks at most kMaxBlocks extensions and images together.
inline constexpr int kMaxBlocks = 4096;
// Passes at most this many clear codes in a row: a second one changes nothing a decoder draws,
// but each costs it a step, and a flood of them makes no pixel at all.
inline constexpr int kMaxClearCodesInARow = 8;

Walked KeepDrawingBlocks(QByteArrayView bytes);

// The pixels the LZW codes of a GIF's first image make, to its end code or the end of its data,
// every code counted however far past the image it draws: what its decoder would be let do. For
// tests and fuzz targets, on what the walk kept.
qint64 CodePixels(QByteArrayView bytes);

}  // namespace pexadu::gifwalk
